// A folder with an access list of its own: full control for Administrators
// and SYSTEM (objects inside inherit it), nothing for anyone else.
#include <velquist/platform/Errors.h>
#include <velquist/platform/PrivateFolder.h>

#include "WinText.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace velquist::platform {

namespace {

// Protected (P): the parent's entries are not inherited.
constexpr const wchar_t* PrivateDacl = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

class SecurityDescriptor {
public:
    SecurityDescriptor() {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateDacl, SDDL_REVISION_1, &_descriptor,
                                                                  nullptr)) {
            win32::ThrowWin32("Cannot build the folder's access list", GetLastError());
        }
    }
    ~SecurityDescriptor() { LocalFree(_descriptor); }
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    PSECURITY_DESCRIPTOR Get() const { return _descriptor; }
    PACL Dacl() const {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        if (!GetSecurityDescriptorDacl(_descriptor, &present, &dacl, &defaulted) || !present) {
            win32::ThrowWin32("Cannot read the folder's access list", GetLastError());
        }
        return dacl;
    }

private:
    PSECURITY_DESCRIPTOR _descriptor = nullptr;
};

} // namespace

void CreatePrivateFolder(const std::filesystem::path& folder) {
    const std::wstring path = folder.wstring();
    if (path.empty()) throw ArgumentError("folder");
    const std::string text = win32::PathToUtf8(folder);
    if (folder.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec)
            throw NativeError("Cannot create " + win32::PathToUtf8(folder.parent_path()) + ": " + ec.message(),
                              ec.value());
    }
    const SecurityDescriptor descriptor;
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.Get();
    attributes.bInheritHandle = FALSE;
    if (CreateDirectoryW(path.c_str(), &attributes)) return;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) win32::ThrowWin32("Cannot create " + text, code);

    const DWORD found = GetFileAttributesW(path.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) win32::ThrowWin32("Cannot read " + text, GetLastError());
    if (!(found & FILE_ATTRIBUTE_DIRECTORY) || (found & FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw InvalidOperationError(text + " is not a folder.");
    }
    // An existing folder gets the same list, replacing what it inherited.
    std::wstring mutablePath = path;
    const DWORD result = SetNamedSecurityInfoW(mutablePath.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, descriptor.Dacl(), nullptr);
    if (result != ERROR_SUCCESS) win32::ThrowWin32("Cannot restrict " + text, result);
}

} // namespace velquist::platform
