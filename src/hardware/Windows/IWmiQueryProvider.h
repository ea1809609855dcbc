#pragma once
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "velquist/hardware/Windows/IWmiPropertySource.h"

namespace velquist::hardware::Windows {

// One running enumeration of a query's rows. Destroying it releases WMI's
// result enumerator; rows already handed out stay readable.
class IWmiRowEnumerator {
public:
    virtual ~IWmiRowEnumerator() = default;
    // The next row, or nullptr at the end of the rows. Failures (connection,
    // rejected query, time-out) are thrown here.
    virtual WmiObject Next() = 0;
};

// A lazy sequence of rows: creating it runs nothing; every begin() starts a
// new enumeration that executes the query anew.
class WmiRows {
public:
    using Starter = std::function<std::unique_ptr<IWmiRowEnumerator>()>;

    explicit WmiRows(Starter start) : _start(std::move(start)) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = WmiObject;
        using difference_type = std::ptrdiff_t;
        using pointer = const WmiObject*;
        using reference = const WmiObject&;

        iterator() = default;
        explicit iterator(std::shared_ptr<IWmiRowEnumerator> enumerator) : _enumerator(std::move(enumerator)) {
            Advance();
        }
        reference operator*() const { return _current; }
        pointer operator->() const { return &_current; }
        iterator& operator++() {
            Advance();
            return *this;
        }
        bool operator==(const iterator& other) const { return !_current && !other._current; }

    private:
        void Advance() {
            _current = _enumerator->Next();
            if (!_current) _enumerator.reset(); // the end releases the enumerator at once
        }
        std::shared_ptr<IWmiRowEnumerator> _enumerator;
        WmiObject _current;
    };

    iterator begin() const { return iterator(std::shared_ptr<IWmiRowEnumerator>(_start())); }
    iterator end() const { return {}; }

private:
    Starter _start;
};

// Runs WQL queries in namespaces of the local machine.
class IWmiQueryProvider {
public:
    virtual ~IWmiQueryProvider() = default;

    // The rows of `query` in the namespace `scope` (for example "root\cimv2"),
    // in the order WMI delivers them.
    virtual WmiRows Query(const std::string& scope, const std::string& query) = 0;
    // The rows associated with `wmiPropertySource` (a row of this provider)
    // that are of class `relatedClass`; no rows when the source is null.
    virtual WmiRows QueryRelated(const std::string& scope, WmiObject wmiPropertySource,
                                 const std::string& relatedClass) = 0;
};

} // namespace velquist::hardware::Windows
