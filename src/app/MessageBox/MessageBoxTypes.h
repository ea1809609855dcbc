#pragma once

namespace velquist::messagebox {

enum class MessageBoxButtons : int { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3 };
enum class MessageBoxIcon : int { None = 0, Info = 1, Warning = 2, Error = 3, Question = 4 };
// None: the box was closed without a button.
enum class MessageBoxResult : int { None = 0, Ok = 1, Cancel = 2, Yes = 3, No = 4 };

} // namespace velquist::messagebox
