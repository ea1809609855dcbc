#pragma once
// The error kinds shared by every layer. Qt-free; the layers above catch them at
// their command boundaries and log their text.
#include <stdexcept>
#include <string>

namespace velquist::platform {

// A failed operating-system call; carries the native error code
// (GetLastError on Windows, errno on Linux).
class NativeError : public std::runtime_error {
public:
    NativeError(const std::string& message, long nativeErrorCode)
        : std::runtime_error(message), _nativeErrorCode(nativeErrorCode) {}
    long NativeErrorCode() const noexcept { return _nativeErrorCode; }

private:
    long _nativeErrorCode;
};

// A missing or malformed argument; the text names the parameter.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An argument outside its allowed range; the text names the parameter.
class ArgumentOutOfRangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// An operation that is not valid in the object's current state.
class InvalidOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An operation on an object that has been disposed; the text names the object.
class ObjectDisposedError : public InvalidOperationError {
public:
    using InvalidOperationError::InvalidOperationError;
};

class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cancellation through a stop token; callers tell it apart from other failures.
class OperationCanceledError : public std::runtime_error {
public:
    OperationCanceledError() : std::runtime_error("The operation was canceled.") {}
    using std::runtime_error::runtime_error;
};

class FileNotFoundError : public std::runtime_error {
public:
    explicit FileNotFoundError(const std::string& path)
        : std::runtime_error("Could not find file '" + path + "'."), _path(path) {}
    // With a message of the caller's own.
    FileNotFoundError(const std::string& path, const std::string& message) : std::runtime_error(message), _path(path) {}
    const std::string& Path() const noexcept { return _path; }

private:
    std::string _path;
};

// Data that is well-formed but not what the operation needs (a reply that is no
// acceptable answer, a file that is no database, a missing table).
class InvalidDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velquist::platform
