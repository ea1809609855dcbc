#pragma once

namespace velquist::utils {

// Whether each runtime component the scanner software needs is present. The
// rules only test registry keys (HKLM, 64-bit view, read-only) and files; none
// writes anything or starts a process. Registry or version-read failures pass
// through to the caller.
class RuntimeLibraryCheck {
public:
    RuntimeLibraryCheck() = delete;

    // "vcredist_x64": either uninstall key of the 2010 runtime.
    static bool CheckVC64();
    // "vcredist13_x64": the fixed file C:\windows\system32\msvcp120.dll.
    static bool CheckVC13();
    // "vcredist17_x64" and "vcredist19_x64": the version 14 runtime key.
    static bool CheckVC17();
    static bool CheckVC19();
    // "MindVision": the SDK's settings key, then the SDK library's file version.
    static bool CheckMindVisionRegistry();
    static bool CheckMindVisionFiles();
    static bool CheckForMindVision();
};

} // namespace velquist::utils
