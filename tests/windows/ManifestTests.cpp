#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring ProbePath() {
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"VelquistManifestProbe.exe";
}

std::string ReadManifest(const std::wstring& exePath) {
    HMODULE module = LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return {};
    std::string text;
    if (HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        HGLOBAL data = LoadResource(module, info);
        DWORD size = SizeofResource(module, info);
        if (data && size) text.assign(static_cast<const char*>(LockResource(data)), size);
    }
    FreeLibrary(module);
    return text;
}

} // namespace

TEST(ManifestTests, ExecutableAsksForElevationOnWindows10And11) {
    const std::string manifest = ReadManifest(ProbePath());
    ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1 in the executable";
    EXPECT_NE(manifest.find(R"(level="requireAdministrator")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(name="Velquist.Desktop")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(version="1.0.0.0")"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}
