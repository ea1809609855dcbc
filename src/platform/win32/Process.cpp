// Child processes on Windows: CreateProcessW from a quoted argument list,
// output read through overlapped pipes by two threads; ShellExecuteExW.
#include <velquist/platform/CommandLine.h>
#include <velquist/platform/Errors.h>
#include <velquist/platform/Process.h>
#include <velquist/platform/Utf8.h>

#include "../shared/CapturedStream.h"
#include "../shared/StartedChildren.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <tlhelp32.h>
#undef ShellExecute // ours is velquist::platform::ShellExecute

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velquist::platform {

namespace {

using process_detail::CapturedStream;

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : _handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    HANDLE Get() const noexcept { return _handle; }
    explicit operator bool() const noexcept { return _handle != nullptr; }
    void Reset() noexcept {
        if (_handle) CloseHandle(_handle);
        _handle = nullptr;
    }

private:
    HANDLE _handle = nullptr;
};

[[noreturn]] void ThrowLastError(const std::string& message) {
    throw NativeError(message, static_cast<long>(GetLastError()));
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's full path, found as CreateProcess finds it: a name with a
// folder as given, else through the system's search (the program's folder,
// the current folder, the system folders, PATH); ".exe" is added to a name
// without an extension.
std::wstring ResolveProgram(const std::string& fileName) {
    if (fileName.empty()) throw ArgumentError("FileName");
    const std::wstring name = utf8::ToWide(fileName);
    const bool hasExtension = std::filesystem::path(name).has_extension();
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        if (IsFile(name)) return name;
        if (!hasExtension && IsFile(name + L".exe")) return name + L".exe";
        throw FileNotFoundError(fileName);
    }
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (size == 0) throw FileNotFoundError(fileName);
        if (size < found.size()) {
            found.resize(size);
            return found;
        }
        found.resize(size);
    }
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The variable name of an environment entry; entries such as "=C:=C:\" keep
// their leading '='.
std::wstring_view EntryName(std::wstring_view entry) {
    const auto equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

// A Unicode environment block: this program's variables with the changes,
// sorted by name as CreateProcess expects. Empty when nothing changes.
std::wstring BuildEnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    if (changes.empty()) return {};
    std::vector<std::wstring> entries;
    if (LPWCH strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) entries.emplace_back(entry);
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring wideName = utf8::ToWide(name);
        auto existing = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& entry) {
            return SameNameIgnoringCase(EntryName(entry), wideName);
        });
        std::wstring entry = wideName + L"=" + utf8::ToWide(value);
        if (existing != entries.end())
            *existing = std::move(entry);
        else
            entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const auto nameA = EntryName(a), nameB = EntryName(b);
        return CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                                    static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

struct OutputPipe {
    OwnedHandle Read;  // ours, overlapped
    OwnedHandle Write; // the child's, inheritable
};

OutputPipe MakeOutputPipe() {
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\velquist-output-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
    OutputPipe pipe;
    pipe.Read = OwnedHandle(CreateNamedPipeW(name.c_str(),
                                             PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr));
    if (!pipe.Read) ThrowLastError("Could not create a pipe for the child process.");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    pipe.Write = OwnedHandle(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.Write) ThrowLastError("Could not create a pipe for the child process.");
    return pipe;
}

OwnedHandle OpenNullInput() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input) ThrowLastError("Could not open the null device for the child process.");
    return input;
}

// Inheritable handles exist only while this lock is held, so that a child
// started on another thread cannot inherit this child's pipe ends (and keep
// them open after this child has ended).
std::mutex& InheritanceMutex() {
    static std::mutex mutex;
    return mutex;
}

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// A process of a tree being ended. The open handle keeps its id from being
// reused while the tree is walked.
struct TreeMember {
    DWORD Pid;
    ULONGLONG Created;
    OwnedHandle Handle;
};

// Adds to the tree every descendant of its members that it does not hold yet,
// by the parent ids of a process snapshot. A process is only taken as a child
// when it was created after its parent, so a reused id does not pull in a
// stranger.
void CollectDescendants(std::vector<TreeMember>& tree) {
    std::multimap<DWORD, DWORD> children;
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != entry.th32ParentProcessID)
            children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
    }
    std::set<DWORD> known;
    for (const auto& member : tree) known.insert(member.Pid);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const DWORD parent = tree[i].Pid;
        const ULONGLONG parentCreated = tree[i].Created;
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (known.count(it->second)) continue;
            OwnedHandle process(
                OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, it->second));
            if (!process) continue;
            const ULONGLONG created = CreationTime(process.Get());
            if (created < parentCreated) continue;
            known.insert(it->second);
            tree.push_back(TreeMember{it->second, created, std::move(process)});
        }
    }
}

constexpr UINT KilledExitCode = static_cast<UINT>(-1);

} // namespace

struct Process::Impl {
    OwnedHandle ProcessHandle;
    DWORD Pid = 0;
    bool EndsWithProgram = false; // known to StartedChildren while true

    CapturedStream Output;
    CapturedStream Error;
    OwnedHandle StopEvent;
    std::thread OutputDrain;
    std::thread ErrorDrain;

    Impl(std::function<void(std::string_view)> onOutput, std::function<void(std::string_view)> onError)
        : Output(std::move(onOutput)), Error(std::move(onError)) {}

    bool WaitForProcess(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const auto left = deadline > now ? std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count() : 0;
            const DWORD wait = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
            const DWORD result = WaitForSingleObject(ProcessHandle.Get(), wait);
            if (result == WAIT_OBJECT_0) return true;
            if (result != WAIT_TIMEOUT) ThrowLastError("Could not wait for the process.");
            if (std::chrono::steady_clock::now() >= deadline) return false;
        }
    }

    void Drain(OwnedHandle pipe, CapturedStream& stream) {
        OwnedHandle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        char buffer[65536];
        while (readDone) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = readDone.Get();
            ResetEvent(readDone.Get());
            DWORD count = 0;
            if (!ReadFile(pipe.Get(), buffer, sizeof buffer, nullptr, &overlapped)) {
                if (GetLastError() != ERROR_IO_PENDING) break; // ERROR_BROKEN_PIPE: every writer has closed its end
                HANDLE waits[2] = {readDone.Get(), StopEvent.Get()};
                if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIoEx(pipe.Get(), &overlapped);
                    GetOverlappedResult(pipe.Get(), &overlapped, &count, TRUE);
                    break;
                }
            }
            if (!GetOverlappedResult(pipe.Get(), &overlapped, &count, TRUE)) break;
            if (count > 0) stream.Append(buffer, count);
        }
        stream.Finish();
    }

    bool HasExited() const { return WaitForSingleObject(ProcessHandle.Get(), 0) == WAIT_OBJECT_0; }

    // Ends the child (with entireProcessTree its descendants too) unless it
    // has exited.
    void Kill(bool entireProcessTree) {
        if (HasExited()) return;
        HANDLE handle = ProcessHandle.Get();
        std::vector<TreeMember> tree;
        tree.push_back(TreeMember{Pid, CreationTime(handle), OwnedHandle()});
        if (entireProcessTree) CollectDescendants(tree);

        if (!TerminateProcess(handle, KilledExitCode)) {
            const DWORD code = GetLastError();
            if (!HasExited())
                throw NativeError("Could not end process " + std::to_string(Pid) + ".", static_cast<long>(code));
        }
        for (std::size_t i = 1; i < tree.size(); ++i) TerminateProcess(tree[i].Handle.Get(), KilledExitCode);
        if (!entireProcessTree) return;

        // A child that a process of the tree was starting as it ended shows up
        // only now (under Wine, the console host of a hidden console program,
        // which holds the output pipes it was given).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            WaitForSingleObject(i == 0 ? handle : tree[i].Handle.Get(),
                                static_cast<DWORD>(std::max<long long>(left, 0)));
        }
        const std::size_t known = tree.size();
        CollectDescendants(tree);
        for (std::size_t i = known; i < tree.size(); ++i) TerminateProcess(tree[i].Handle.Get(), KilledExitCode);
    }

    void StopDrains() {
        if (StopEvent) SetEvent(StopEvent.Get());
        if (OutputDrain.joinable()) OutputDrain.join();
        if (ErrorDrain.joinable()) ErrorDrain.join();
    }
};

using StartedProcesses = process_detail::StartedChildren<Process::Impl>;

Process::Process(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

std::unique_ptr<Process> Process::Start(const ProcessStartInfo& startInfo) {
    if (startInfo.EndsWithProgram && StartedProcesses::Instance().Ending())
        throw OperationCanceledError("The program is ending; '" + startInfo.FileName + "' is not started.");
    const std::wstring program = ResolveProgram(startInfo.FileName);
    const std::wstring workingDirectory = startInfo.WorkingDirectory.wstring();
    if (!workingDirectory.empty()) {
        const DWORD attributes = GetFileAttributesW(workingDirectory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw NativeError("The directory name is invalid: " + utf8::FromWide(workingDirectory), ERROR_DIRECTORY);
    }
    std::wstring commandLine = utf8::ToWide(BuildCommandLine(startInfo.FileName, startInfo.Arguments));
    std::wstring environment = BuildEnvironmentBlock(startInfo.Environment);

    auto impl = std::make_unique<Impl>(startInfo.OutputLine, startInfo.ErrorLine);
    impl->StopEvent = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!impl->StopEvent) ThrowLastError("Could not create an event.");

    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (startInfo.CreateNoWindow) flags |= CREATE_NO_WINDOW;
    if (startInfo.Job) flags |= CREATE_SUSPENDED; // joins the job before its first instruction

    PROCESS_INFORMATION info{};
    OutputPipe output, error;
    {
        std::lock_guard inheritance(InheritanceMutex());
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        OwnedHandle input;
        std::vector<char> attributeStorage;
        LPPROC_THREAD_ATTRIBUTE_LIST attributeList = nullptr;
        HANDLE inherited[3] = {};
        if (startInfo.RedirectOutput) {
            input = OpenNullInput();
            output = MakeOutputPipe();
            error = MakeOutputPipe();
            startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            startup.StartupInfo.hStdInput = inherited[0] = input.Get();
            startup.StartupInfo.hStdOutput = inherited[1] = output.Write.Get();
            startup.StartupInfo.hStdError = inherited[2] = error.Write.Get();
            // Only these three are inherited, whatever else is inheritable.
            SIZE_T size = 0;
            InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
            attributeStorage.resize(size);
            attributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
            if (size != 0 && InitializeProcThreadAttributeList(attributeList, 1, 0, &size) &&
                UpdateProcThreadAttribute(attributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                          sizeof inherited, nullptr, nullptr)) {
                startup.lpAttributeList = attributeList;
                flags |= EXTENDED_STARTUPINFO_PRESENT;
            } else {
                attributeList = nullptr;
            }
        }
        const BOOL started = CreateProcessW(
            program.c_str(), commandLine.data(), nullptr, nullptr, startInfo.RedirectOutput ? TRUE : FALSE, flags,
            environment.empty() ? nullptr : environment.data(),
            workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup.StartupInfo, &info);
        const DWORD code = GetLastError();
        if (startup.lpAttributeList) DeleteProcThreadAttributeList(startup.lpAttributeList);
        // The child has its copies now.
        output.Write.Reset();
        error.Write.Reset();
        if (!started) {
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
                throw FileNotFoundError(startInfo.FileName);
            throw NativeError("Could not start '" + startInfo.FileName + "' (error " + std::to_string(code) + ").",
                              static_cast<long>(code));
        }
    }
    impl->ProcessHandle = OwnedHandle(info.hProcess);
    impl->Pid = info.dwProcessId;
    OwnedHandle thread(info.hThread);

    if (startInfo.Job) {
        try {
            startInfo.Job->Add(reinterpret_cast<NativeProcessHandle>(info.hProcess));
        } catch (...) {
            // Never leave a child running outside the job it was meant for.
            TerminateProcess(info.hProcess, KilledExitCode);
            WaitForSingleObject(info.hProcess, INFINITE);
            throw;
        }
        ResumeThread(thread.Get());
    }

    if (startInfo.RedirectOutput) {
        Impl* raw = impl.get();
        raw->OutputDrain =
            std::thread([raw, pipe = std::move(output.Read)]() mutable { raw->Drain(std::move(pipe), raw->Output); });
        raw->ErrorDrain =
            std::thread([raw, pipe = std::move(error.Read)]() mutable { raw->Drain(std::move(pipe), raw->Error); });
    } else {
        impl->Output.MarkFinished();
        impl->Error.MarkFinished();
    }
    Impl* raw = impl.get();
    std::unique_ptr<Process> process(new Process(std::move(impl)));
    if (startInfo.EndsWithProgram) process_detail::KeepUntilProgramEnds(*raw, startInfo.FileName);
    return process;
}

void EndStartedProcesses() noexcept { process_detail::EndKeptChildren<Process::Impl>(); }

Process::~Process() {
    if (_impl->EndsWithProgram) StartedProcesses::Instance().Remove(_impl.get());
    _impl->StopDrains();
}

int Process::Id() const noexcept { return static_cast<int>(_impl->Pid); }

NativeProcessHandle Process::Handle() const noexcept {
    return reinterpret_cast<NativeProcessHandle>(_impl->ProcessHandle.Get());
}

bool Process::HasExited() { return _impl->HasExited(); }

std::optional<int> Process::ExitCode() {
    if (!HasExited()) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(_impl->ProcessHandle.Get(), &code)) ThrowLastError("Could not read the exit code.");
    return static_cast<int>(code);
}

bool Process::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    return _impl->WaitForProcess(deadline) && _impl->Output.WaitFinished(deadline) &&
           _impl->Error.WaitFinished(deadline);
}

int Process::WaitForExit() {
    if (WaitForSingleObject(_impl->ProcessHandle.Get(), INFINITE) != WAIT_OBJECT_0)
        ThrowLastError("Could not wait for the process.");
    _impl->Output.WaitFinished();
    _impl->Error.WaitFinished();
    return *ExitCode();
}

void Process::Kill(bool entireProcessTree) { _impl->Kill(entireProcessTree); }

std::string Process::StandardOutput() const { return _impl->Output.Text(); }

std::string Process::StandardError() const { return _impl->Error.Text(); }

std::unique_ptr<Process> ShellExecute(const ShellExecuteInfo& info) {
    const std::wstring file = utf8::ToWide(info.File);
    const std::wstring verb = utf8::ToWide(info.Verb);
    const std::wstring arguments = utf8::ToWide(info.Arguments);
    const std::wstring directory = info.WorkingDirectory.wstring();

    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    execute.lpVerb = verb.empty() ? nullptr : verb.c_str();
    execute.lpFile = file.c_str();
    execute.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    execute.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    execute.nShow = info.Hidden ? SW_HIDE : SW_SHOWNORMAL;

    // The shell may hand the work to COM objects; they want an apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL done = ShellExecuteExW(&execute);
    const DWORD code = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!done) {
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) throw FileNotFoundError(info.File);
        if (code == ERROR_CANCELLED) throw NativeError("The operation was canceled by the user.", ERROR_CANCELLED);
        throw NativeError("Could not start '" + info.File + "' (error " + std::to_string(code) + ").",
                          static_cast<long>(code));
    }
    if (!execute.hProcess) return nullptr;

    auto impl = std::make_unique<Process::Impl>(nullptr, nullptr);
    impl->ProcessHandle = OwnedHandle(execute.hProcess);
    impl->Pid = GetProcessId(execute.hProcess);
    impl->Output.MarkFinished();
    impl->Error.MarkFinished();
    return std::unique_ptr<Process>(new Process(std::move(impl)));
}

} // namespace velquist::platform
