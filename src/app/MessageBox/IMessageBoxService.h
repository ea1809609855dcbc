#pragma once

namespace velquist::messagebox {

// The modal message box of the program, one service per owner window. The
// pages receive it through this interface.
class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
};

} // namespace velquist::messagebox
