#pragma once
// The appcast self-updater: reads a region's signed update feed and hands a
// verified installer to a script that installs it once this program has ended.
// Qt-free and blocking; the app runs it on a worker thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <velquist/platform/DetachedProcess.h>

#include "velquist/core/Services/HttpClient.h"
#include "velquist/core/Services/UpdaterLogger.h"
#include "velquist/core/Utils/Ed25519.h"

namespace velquist::services {

// One offered release.
struct AppCastItem {
    std::string Version;
    std::string DownloadLink;
    // Base64 Ed25519 signature of the whole installer file.
    std::string DownloadSignature;
    std::string OperatingSystem;
    std::string Title;
};

enum class UpdateCheckStatus { UpdateAvailable, NoUpdate, Failed };

struct UpdateCheckResult {
    UpdateCheckStatus Status = UpdateCheckStatus::Failed;
    // Newest first; empty unless an update is available.
    std::vector<AppCastItem> Updates;
    // A short English reason when the check failed.
    std::string FailureReason;
};

enum class InstallOutcome { HandedOff, InstallerMissing, SignatureInvalid, Error };

const char* ToString(InstallOutcome outcome) noexcept;

// Numeric versions only: digits separated by single dots ("1.4.17.0").
// nullopt for any other text.
std::optional<std::vector<unsigned long>> ParseVersion(std::string_view version);
// <0, 0, >0; missing trailing parts count as 0, so "1.5" equals "1.5.0".
int CompareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);

// The texts of the hand-off scripts, built here and tested as text.
struct HandOffScriptInput {
    int ProcessId = 0;
    std::filesystem::path Installer;
    std::filesystem::path ProgramFolder;
    std::filesystem::path Executable;
    int WaitPasses = 90;
};

class HandOffScript {
public:
    // The installer's arguments as one Windows command-line tail:
    // /VERYSILENT /SP- /SUPPRESSMSGBOXES /NORESTART /DIR="<folder with its trailing separator>"
    static std::string WindowsInstallerArguments(const std::filesystem::path& programFolder);
    // The same arguments, one by one, for a program started without a shell.
    static std::vector<std::string> InstallerArgumentList(const std::filesystem::path& programFolder);

    // A batch script (UTF-8, switched to code page 65001, CRLF line ends).
    static std::string BuildCmd(const HandOffScriptInput& input);
    // A /bin/sh script.
    static std::string BuildSh(const HandOffScriptInput& input);

    // A path for a batch line: in double quotes, "%" doubled. ArgumentError
    // for a path that holds a double quote or a line break.
    static std::string QuoteForCmd(std::string_view text);
    // A word for sh: in single quotes, each "'" written as '\''.
    static std::string QuoteForSh(std::string_view text);
};

struct AppCastUpdaterOptions {
    std::string FeedUrl;
    // Base64 of the 32-byte Ed25519 key; checked when the updater is made.
    std::string PublicKeyBase64;
    // A key that stands for "no key configured" (the shipped placeholder).
    std::string PlaceholderPublicKey;
    std::string InstalledVersion;
    // The hosts installers may come from (the deployment's allowedDownloadHosts).
    std::vector<std::string> AllowedDownloadHosts;
    std::shared_ptr<const HttpClient> Http;
    // The program folder (with the engine under "EXE" and "Updates" beside it),
    // the executable the script starts again, and the process it waits for.
    std::filesystem::path ProgramFolder;
    std::filesystem::path Executable;
    int ProcessId = 0;
    // Passes of one second the script waits for the program to end.
    int WaitPasses = 90;
    // One limit for the whole check: the feed and its signature files.
    std::chrono::milliseconds CheckTimeout{std::chrono::seconds(30)};
    // The per-user state, under HKEY_CURRENT_USER.
    std::string StateKey = "Software\\Tervan\\Tervan App\\AppCastUpdater";
    // Ends this program after a hand-off; called from the installing thread.
    std::function<void()> CloseApplication;
    // Starts the script; the platform's detached start unless replaced.
    std::function<int(const platform::DetachedStartInfo&)> StartScript;
};

class AppCastUpdater {
public:
    static constexpr const char* UpdatesFolderName = "Updates";
    static constexpr const char* AppCastNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
#ifdef _WIN32
    static constexpr const char* ScriptFileName = "velquist-update.cmd";
#else
    static constexpr const char* ScriptFileName = "velquist-update.sh";
#endif
    static constexpr std::size_t MaxSignatureFileBytes = 4096;

    explicit AppCastUpdater(AppCastUpdaterOptions options);

    // "Updates" beside the executable, where installers are saved and the
    // script is written.
    static std::filesystem::path UpdatesFolder(const std::filesystem::path& programFolder);

    // Clears the Updates folder of earlier downloads before the installer
    // fileName is downloaded into it: every "*.exe" file (any case) and the
    // partial downloads of other names ("<name>.downloading" and its ".aria2"
    // control file). The partial of fileName stays, so the engine can resume
    // it. Other files and folders stay. Never throws; what cannot be removed
    // is logged.
    static void RemoveEarlierInstallers(const std::filesystem::path& folder, const std::string& fileName);

    // Fetches the feed and its signature, verifies and reads it. Never throws
    // for a failure of the feed: the result says Failed with the reason.
    // Throws OperationCanceledError when ct is triggered.
    UpdateCheckResult CheckForUpdates(std::stop_token ct = {});

    // The offered items of a feed whose bytes have been verified.
    // InvalidOperationError with the reason when the document is no feed.
    std::vector<AppCastItem> ReadFeed(std::string_view feedBytes) const;

    // Verifies the installer at path against the item's signature, writes the
    // hand-off script, starts it and asks the program to close.
    InstallOutcome Install(const AppCastItem& item, const std::filesystem::path& installer);

    const AppCastUpdaterOptions& Options() const { return _options; }

private:
    void RecordCheck() const;

    AppCastUpdaterOptions _options;
    std::optional<utils::Ed25519Verifier> _verifier;
    std::string _keyProblem;
    UpdaterLogger _log;
};

} // namespace velquist::services
