#include "velquist/core/Services/AppCastUpdater.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>

#include <pugixml.hpp>

#include <velquist/platform/Errors.h>
#include <velquist/platform/KnownFolders.h>
#include <velquist/platform/PrivateFolder.h>

#include "velquist/core/Utils/Aria2DownloadRunner.h"
#include "velquist/core/Utils/RegistryUtil.h"
#include "velquist/core/Utils/TextEncoding.h"

namespace velquist::services {

namespace fs = std::filesystem;

namespace {

std::string PathText(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// ---------------------------------------------------------------- namespaces

std::pair<std::string_view, std::string_view> SplitName(const char* qualified) {
    const std::string_view name(qualified);
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) return {std::string_view{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

// The namespace URI that a prefix ("" for the default namespace) stands for
// at this element, found through the declarations in scope.
std::string_view ResolvePrefix(pugi::xml_node element, std::string_view prefix) {
    const std::string attributeName = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        if (const pugi::xml_attribute declaration = node.attribute(attributeName.c_str())) {
            return declaration.value();
        }
    }
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    return {};
}

bool IsAppCastName(pugi::xml_node element, std::string_view prefix) {
    return ResolvePrefix(element, prefix) == AppCastUpdater::AppCastNamespace;
}

// An attribute of the appcast namespace, whatever prefix the feed binds to it.
// Attributes without a prefix are in no namespace.
std::optional<std::string> AppCastAttribute(pugi::xml_node element, std::string_view local) {
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const auto [prefix, name] = SplitName(attribute.name());
        if (prefix.empty() || prefix == "xmlns" || name != local) continue;
        if (IsAppCastName(element, prefix)) return std::string(attribute.value());
    }
    return std::nullopt;
}

// The text of a child element of the appcast namespace.
std::optional<std::string> AppCastChild(pugi::xml_node element, std::string_view local) {
    for (const pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const auto [prefix, name] = SplitName(child.name());
        if (name != local) continue;
        if (IsAppCastName(child, prefix)) return std::string(child.text().get());
    }
    return std::nullopt;
}

// A child element in no namespace (or the default one) by its local name.
pugi::xml_node PlainChild(pugi::xml_node element, std::string_view local) {
    for (const pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const auto [prefix, name] = SplitName(child.name());
        if (prefix.empty() && name == local) return child;
    }
    return {};
}

std::string NowUtcText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The folder text with one trailing separator, as the installer expects it.
std::string FolderWithSeparator(const fs::path& folder) {
    std::string text = PathText(folder.lexically_normal());
    const char separator = static_cast<char>(fs::path::preferred_separator);
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) text.push_back(separator);
    return text;
}

class FeedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string DurationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

} // namespace

const char* ToString(InstallOutcome outcome) noexcept {
    switch (outcome) {
    case InstallOutcome::HandedOff:
        return "handed off";
    case InstallOutcome::InstallerMissing:
        return "installer missing";
    case InstallOutcome::SignatureInvalid:
        return "signature invalid";
    case InstallOutcome::Error:
        return "error";
    }
    return "error";
}

// ---------------------------------------------------------------- versions

std::optional<std::vector<unsigned long>> ParseVersion(std::string_view version) {
    if (version.empty() || version.size() > 64) return std::nullopt;
    std::vector<unsigned long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string_view part = version.substr(start, dot == std::string_view::npos ? version.npos : dot - start);
        if (part.empty() || part.size() > 9) return std::nullopt;
        unsigned long value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned long>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

int CompareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long left = i < a.size() ? a[i] : 0;
        const unsigned long right = i < b.size() ? b[i] : 0;
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------- scripts

std::string HandOffScript::QuoteForCmd(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') {
            throw platform::ArgumentError("path: a batch script cannot hold a quote or a line break in a path");
        }
        if (c == '%')
            quoted += "%%";
        else
            quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string HandOffScript::QuoteForSh(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\0') throw platform::ArgumentError("path: a NUL character cannot be passed");
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string HandOffScript::WindowsInstallerArguments(const fs::path& programFolder) {
    return "/VERYSILENT /SP- /SUPPRESSMSGBOXES /NORESTART /DIR=\"" + FolderWithSeparator(programFolder) + "\"";
}

std::vector<std::string> HandOffScript::InstallerArgumentList(const fs::path& programFolder) {
    return {"/VERYSILENT", "/SP-", "/SUPPRESSMSGBOXES", "/NORESTART", "/DIR=" + FolderWithSeparator(programFolder)};
}

std::string HandOffScript::BuildCmd(const HandOffScriptInput& input) {
    const std::string pid = std::to_string(input.ProcessId);
    const std::string passes = std::to_string(input.WaitPasses);
    const std::string folder = FolderWithSeparator(input.ProgramFolder);
    // The installer's own arguments, with "%" doubled like every other text of the script.
    std::string arguments = "/VERYSILENT /SP- /SUPPRESSMSGBOXES /NORESTART /DIR=" + QuoteForCmd(folder);
    const char* lines[] = {
        "@echo off", "chcp 65001 >nul", "setlocal DisableDelayedExpansion", "set /a VQ_PASS=0", ":wait",
    };
    std::string script;
    for (const char* line : lines) script += std::string(line) + "\r\n";
    script += "tasklist /FI \"PID eq " + pid + "\" /NH 2>nul | find \" " + pid + " \" >nul || goto install\r\n";
    script += "set /a VQ_PASS+=1\r\n";
    script += "if %VQ_PASS% GEQ " + passes + " goto end\r\n";
    script += "ping -n 2 127.0.0.1 >nul\r\n";
    script += "goto wait\r\n";
    script += ":install\r\n";
    script += QuoteForCmd(PathText(input.Installer)) + " " + arguments + "\r\n";
    script += "cd /d " + QuoteForCmd(folder) + "\r\n";
    script += "start \"\" " + QuoteForCmd(PathText(input.Executable)) + "\r\n";
    script += ":end\r\n";
    script += "endlocal\r\n";
    return script;
}

std::string HandOffScript::BuildSh(const HandOffScriptInput& input) {
    std::string script = "#!/bin/sh\n";
    script += "pid=" + std::to_string(input.ProcessId) + "\n";
    script += "pass=0\n";
    script += "while kill -0 \"$pid\" 2>/dev/null; do\n";
    script += "    pass=$((pass + 1))\n";
    script += "    if [ \"$pass\" -ge " + std::to_string(input.WaitPasses) + " ]; then\n";
    script += "        exit 1\n";
    script += "    fi\n";
    script += "    sleep 1\n";
    script += "done\n";
    script += QuoteForSh(PathText(input.Installer));
    for (const auto& argument : InstallerArgumentList(input.ProgramFolder)) script += " " + QuoteForSh(argument);
    script += "\n";
    script += "cd " + QuoteForSh(FolderWithSeparator(input.ProgramFolder)) + " || exit 1\n";
    script += "exec " + QuoteForSh(PathText(input.Executable)) + "\n";
    return script;
}

// ---------------------------------------------------------------- updater

AppCastUpdater::AppCastUpdater(AppCastUpdaterOptions options) : _options(std::move(options)) {
    if (!_options.PlaceholderPublicKey.empty() && _options.PublicKeyBase64 == _options.PlaceholderPublicKey) {
        _keyProblem = "no update key is configured";
    } else if (const auto problem = utils::Ed25519Verifier::KeyProblem(_options.PublicKeyBase64)) {
        _keyProblem = *problem;
    } else {
        _verifier.emplace(_options.PublicKeyBase64);
    }
    if (!_keyProblem.empty()) _log.Print("The update key is not usable: {0}.", _keyProblem);
    if (!_options.StartScript) _options.StartScript = &platform::StartDetached;
}

fs::path AppCastUpdater::UpdatesFolder(const fs::path& programFolder) { return programFolder / UpdatesFolderName; }

void AppCastUpdater::RemoveEarlierInstallers(const fs::path& folder, const std::string& fileName) {
    const UpdaterLogger log;
    auto endsWith = [](std::string_view name, std::string_view end) {
        return name.size() >= end.size() &&
               utils::text::EqualsIgnoreAsciiCase(name.substr(name.size() - end.size()), end);
    };
    const std::string ownPartial = fileName + ".downloading";
    try {
        std::error_code ec;
        fs::directory_iterator entries(folder, ec);
        if (ec) return; // no folder yet: nothing earlier
        for (const fs::directory_entry& entry : entries) {
            const std::string name = PathText(entry.path().filename());
            const bool installer = endsWith(name, ".exe");
            const bool partial = endsWith(name, ".downloading") || endsWith(name, ".downloading.aria2");
            if (!installer && !partial) continue;
            if (name == ownPartial || name == ownPartial + ".aria2") continue;
            // A link is removed itself; a folder is not ours to clear.
            const fs::file_status status = entry.symlink_status(ec);
            if (ec || fs::is_directory(status)) continue;
            if (!fs::remove(entry.path(), ec) && ec) {
                log.Print("An earlier update download {0} could not be removed: {1}", PathText(entry.path()),
                          ec.message());
            }
        }
    } catch (const std::exception& error) {
        log.Print("The Updates folder could not be cleared: {0}", std::string(error.what()));
    }
}

void AppCastUpdater::RecordCheck() const {
    using utils::RegistryUtil;
    constexpr auto hive = platform::RegistryHive::CurrentUser;
    try {
        RegistryUtil::SetString(hive, _options.StateKey, "LastCheckTime", NowUtcText());
        RegistryUtil::SetDword(hive, _options.StateKey, "DidRunOnce", 1);
        RegistryUtil::SetString(hive, _options.StateKey, "PreviousVersionRun", _options.InstalledVersion);
        if (!RegistryUtil::ValueExists(hive, _options.StateKey, "SkipThisVersion")) {
            RegistryUtil::SetString(hive, _options.StateKey, "SkipThisVersion", "");
        }
    } catch (const std::exception& error) {
        _log.Print("The updater's state could not be saved: {0}", std::string(error.what()));
    }
}

UpdateCheckResult AppCastUpdater::CheckForUpdates(std::stop_token ct) {
    UpdateCheckResult result;
    RecordCheck();
    try {
        if (!_verifier) throw FeedFailure(_keyProblem);
        if (!_options.Http) throw FeedFailure("no HTTP client");
        const auto installed = ParseVersion(_options.InstalledVersion);
        if (!installed) throw FeedFailure("the running version \"" + _options.InstalledVersion + "\" is not numeric");

        const std::string shownFeed = utils::Aria2DownloadRunner::UrlForLog(_options.FeedUrl);
        _log.Print("Checking the update feed {0}", shownFeed);
        // Each request gets what is left of the check's one limit.
        const auto deadline = std::chrono::steady_clock::now() + _options.CheckTimeout;
        const std::string timedOut = "the update check did not end within " + DurationText(_options.CheckTimeout);
        auto get = [&](const std::string& url, std::optional<std::size_t> limit) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw FeedFailure(timedOut);
            HttpRequest request;
            request.Url = url;
            request.Timeout = left;
            request.MaxResponseBytes = limit;
            try {
                return _options.Http->Send(request, ct);
            } catch (const platform::TimeoutError&) {
                throw FeedFailure(timedOut);
            }
        };

        HttpResponse feed;
        try {
            feed = get(_options.FeedUrl, std::nullopt);
        } catch (const platform::OperationCanceledError&) {
            throw;
        } catch (const FeedFailure&) {
            throw;
        } catch (const std::exception& error) {
            throw FeedFailure(std::string("the update feed could not be fetched: ") + error.what());
        }
        if (!feed.IsSuccessStatusCode()) {
            throw FeedFailure("the update feed could not be fetched (HTTP " + std::to_string(feed.StatusCode) + ")");
        }

        std::optional<std::string> signature;
        for (const char* suffix : {".signature", ".dsa"}) {
            try {
                const HttpResponse answer = get(_options.FeedUrl + suffix, MaxSignatureFileBytes);
                if (answer.IsSuccessStatusCode()) {
                    signature = Trim(answer.Body);
                    break;
                }
                _log.Print("No feed signature at {0}{1} (HTTP {2})", shownFeed, std::string(suffix),
                           std::to_string(answer.StatusCode));
            } catch (const platform::OperationCanceledError&) {
                throw;
            } catch (const FeedFailure&) {
                throw;
            } catch (const std::exception& error) {
                _log.Print("No feed signature at {0}{1}: {2}", shownFeed, std::string(suffix),
                           std::string(error.what()));
            }
        }
        if (!signature) throw FeedFailure("the update feed has no signature file");
        if (!_verifier->Verify(feed.Body, *signature)) throw FeedFailure("the update feed's signature is not valid");

        std::vector<AppCastItem> items;
        try {
            items = ReadFeed(feed.Body);
        } catch (const platform::InvalidOperationError& error) {
            throw FeedFailure(error.what());
        }

        std::vector<std::pair<std::vector<unsigned long>, AppCastItem>> offered;
        for (auto& item : items) {
            if (!utils::text::EqualsIgnoreAsciiCase(item.OperatingSystem, "windows")) {
                _log.Print("Update {0} is for {1}, not Windows; skipped", item.Version, item.OperatingSystem);
                continue;
            }
            const auto version = ParseVersion(item.Version);
            if (!version) {
                _log.Print("Update item with the version \"{0}\" skipped: not a numeric version", item.Version);
                continue;
            }
            if (CompareVersions(*version, *installed) <= 0) continue;
            if (item.DownloadSignature.empty()) {
                _log.Print("Update {0} carries no signature; skipped", item.Version);
                continue;
            }
            if (!utils::text::IsBlank(item.DownloadLink)) {
                if (const auto reason =
                        utils::Aria2DownloadRunner::RefusalReason(item.DownloadLink, _options.AllowedDownloadHosts)) {
                    throw FeedFailure("the installer URL of version " + item.Version + " is refused (" + *reason + ")");
                }
            }
            offered.emplace_back(*version, std::move(item));
        }
        std::stable_sort(offered.begin(), offered.end(),
                         [](const auto& a, const auto& b) { return CompareVersions(a.first, b.first) > 0; });
        for (auto& entry : offered) result.Updates.push_back(std::move(entry.second));
        result.Status = result.Updates.empty() ? UpdateCheckStatus::NoUpdate : UpdateCheckStatus::UpdateAvailable;
        _log.Print(result.Updates.empty() ? "The update feed offers no newer version"
                                          : "The update feed offers version {0}",
                   result.Updates.empty() ? std::string() : result.Updates.front().Version);
    } catch (const FeedFailure& failure) {
        result.Status = UpdateCheckStatus::Failed;
        result.Updates.clear();
        result.FailureReason = failure.what();
        _log.Print("Update check failed: {0}", result.FailureReason);
    }
    return result;
}

std::vector<AppCastItem> AppCastUpdater::ReadFeed(std::string_view feedBytes) const {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(feedBytes.data(), feedBytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        throw platform::InvalidOperationError(std::string("the update feed is not valid XML (") + parsed.description() +
                                              ")");
    }
    const pugi::xml_node rss = document.document_element();
    const pugi::xml_node channel = PlainChild(rss, "channel");
    if (SplitName(rss.name()).second != "rss" || !channel) {
        throw platform::InvalidOperationError("the update feed is not an RSS document");
    }
    std::vector<AppCastItem> items;
    for (const pugi::xml_node node : channel.children()) {
        if (node.type() != pugi::node_element) continue;
        const auto [prefix, name] = SplitName(node.name());
        if (!prefix.empty() || name != "item") continue;
        AppCastItem item;
        item.Title = Trim(PlainChild(node, "title").text().get());
        const pugi::xml_node enclosure = PlainChild(node, "enclosure");
        item.DownloadLink = Trim(enclosure.attribute("url").value());
        auto fromEnclosureOrItem = [&](std::string_view local) {
            if (auto value = AppCastAttribute(enclosure, local)) return Trim(*value);
            if (auto value = AppCastChild(node, local)) return Trim(*value);
            return std::string();
        };
        item.Version = fromEnclosureOrItem("version");
        item.OperatingSystem = fromEnclosureOrItem("os");
        // Items that name no system are Windows items, as the feed format has it.
        if (item.OperatingSystem.empty()) item.OperatingSystem = "windows";
        for (const char* local : {"signature", "dsaSignature", "edSignature"}) {
            if (auto value = AppCastAttribute(enclosure, local); value && !Trim(*value).empty()) {
                item.DownloadSignature = Trim(*value);
                break;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

InstallOutcome AppCastUpdater::Install(const AppCastItem& item, const fs::path& installer) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(installer, ec)) {
            _log.Print("The installer {0} does not exist; nothing is installed", PathText(installer));
            return InstallOutcome::InstallerMissing;
        }
        if (!_verifier) {
            _log.Print("The installer is not run: {0}", _keyProblem);
            return InstallOutcome::SignatureInvalid;
        }
        bool valid = false;
        try {
            valid = _verifier->VerifyFile(installer, item.DownloadSignature);
        } catch (const platform::FileNotFoundError&) {
            _log.Print("The installer {0} does not exist; nothing is installed", PathText(installer));
            return InstallOutcome::InstallerMissing;
        }
        if (!valid) {
            _log.Print("The signature of the installer {0} is not valid; nothing is installed", PathText(installer));
            return InstallOutcome::SignatureInvalid;
        }
#ifndef _WIN32
        fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add);
#endif

        const fs::path folder = UpdatesFolder(_options.ProgramFolder);
        platform::CreatePrivateFolder(folder);
        const fs::path scriptPath = folder / ScriptFileName;
        HandOffScriptInput input;
        input.ProcessId = _options.ProcessId;
        input.Installer = fs::absolute(installer);
        input.ProgramFolder = _options.ProgramFolder;
        input.Executable = _options.Executable;
        input.WaitPasses = _options.WaitPasses;
        platform::DetachedStartInfo start;
        start.WorkingDirectory = folder;
#ifdef _WIN32
        const std::string script = HandOffScript::BuildCmd(input);
        start.FileName = platform::SystemDirectory() / "cmd.exe";
        // The script's own name is plain; its folder comes from the working
        // folder, so no path passes through cmd's command line.
        start.Arguments = {"/d", "/c", std::string(".\\") + ScriptFileName};
#else
        const std::string script = HandOffScript::BuildSh(input);
        start.FileName = "/bin/sh";
        start.Arguments = {PathText(scriptPath)};
#endif
        fs::remove(scriptPath, ec);
        {
            std::ofstream out(scriptPath, std::ios::binary | std::ios::trunc);
            out << script;
            out.flush();
            if (!out) throw platform::NativeError("Cannot write " + PathText(scriptPath), 0);
        }
        const int scriptPid = _options.StartScript(start);
        _log.Print("Update {0} handed off to {1} (process {2}); the program closes", item.Version, PathText(scriptPath),
                   std::to_string(scriptPid));
        if (_options.CloseApplication) _options.CloseApplication();
        return InstallOutcome::HandedOff;
    } catch (const std::exception& error) {
        _log.Print("Installing update {0} failed: {1}", item.Version, std::string(error.what()));
        return InstallOutcome::Error;
    }
}

} // namespace velquist::services
