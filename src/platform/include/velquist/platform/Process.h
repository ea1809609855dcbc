#pragma once
// Child processes: started from an argument list (never through a shell),
// hidden, with standard output and error drained while they run; and shell
// execution with an optional elevation request.
#include <velquist/platform/Job.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquist::platform {

struct ProcessStartInfo {
    // A name without a folder is looked up as the system does (Windows: the
    // program's folder, the current folder, the system folders, PATH, adding
    // ".exe" when the name has no extension; Linux: PATH).
    std::string FileName;
    // Passed to the program one by one as given; on Windows they are quoted
    // so that the program's command-line parser reads them back unchanged.
    std::vector<std::string> Arguments;
    // Empty: the current folder.
    std::filesystem::path WorkingDirectory;
    // Variables added to, or replacing those of, this program's environment.
    std::vector<std::pair<std::string, std::string>> Environment;
    bool CreateNoWindow = true;
    // Standard output and error go to pipes that two threads drain while the
    // child runs (the bytes as the child wrote them, not decoded); standard
    // input is the null device. Without it the child writes to this program's
    // standard output and error.
    bool RedirectOutput = true;
    // Optional; called on the drain threads, one call per line without its
    // line end ("\n", "\r\n" or "\r"), in the order the child wrote them.
    // A last line without a line end is delivered too. What a callback throws
    // is dropped: the drain must go on or the child could block.
    std::function<void(std::string_view)> OutputLine;
    std::function<void(std::string_view)> ErrorLine;
    // When set, the child is in this job before it runs its first instruction.
    KillOnCloseJob* Job = nullptr;
    // Ended with its descendants by EndStartedProcesses when the program ends
    // (the hidden tools and the download engine). Programs the user sees,
    // such as installers, are started without it and go on.
    bool EndsWithProgram = true;
};

struct ShellExecuteInfo {
    std::string File;
    // One command line with the arguments (Windows quoting rules).
    std::string Arguments;
    // "" (the default action) or "runas" (elevated; on Linux "runas" runs the
    // program like any other, without a change of rights).
    std::string Verb;
    std::filesystem::path WorkingDirectory;
    bool Hidden = false;
};

// <shellapi.h> defines ShellExecute as a macro; keep it off our declarations.
#pragma push_macro("ShellExecute")
#undef ShellExecute

class Process {
public:
    // Starts the child. Throws FileNotFoundError when the program does not
    // exist, OperationCanceledError for a child that would end with the
    // program once EndStartedProcesses has run, NativeError for any other
    // failure of the start.
    static std::unique_ptr<Process> Start(const ProcessStartInfo& startInfo);

    // Does not kill a running child: it stops the drains (no callback runs
    // after the destructor returns), closes the handles, and leaves the child
    // to its job. A child that writes to its output after that finds the pipe
    // closed (Linux: SIGPIPE).
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Id() const noexcept;
    NativeProcessHandle Handle() const noexcept;

    bool HasExited();
    // The exit code once the child has exited. Linux: a child ended by a
    // signal reports 128 + the signal's number.
    std::optional<int> ExitCode();

    // True when the child has exited and its output has been drained to the
    // end within the time-out.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // Waits for the exit and for the end of the drained output, then gives the
    // exit code. A descendant that keeps the output pipes open keeps this
    // waiting until it ends too.
    int WaitForExit();

    // Ends the child at once; with entireProcessTree also its descendants.
    // Does nothing when the child has already exited.
    void Kill(bool entireProcessTree = true);

    // Everything read so far from the child's standard output / error (empty
    // without RedirectOutput).
    std::string StandardOutput() const;
    std::string StandardError() const;

    struct Impl;

private:
    explicit Process(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;

    friend std::unique_ptr<Process> ShellExecute(const ShellExecuteInfo& info);
};

// Ends, with their descendants, the children started with EndsWithProgram
// that still run, and refuses such children from then on: called once, when
// the program ends, so that no hidden tool of ours outlives it and no worker
// waits on one. The Process objects stay usable (their children have exited).
void EndStartedProcesses() noexcept;

// Windows: ShellExecuteExW (SEE_MASK_NOCLOSEPROCESS). Gives nullptr when the
// shell started no new process. A refused elevation prompt is NativeError with
// code 1223 (ERROR_CANCELLED); a missing file is FileNotFoundError.
// Linux: the command line is split by the Windows rules and the program started
// without output capture. Either way the program does not end with ours.
std::unique_ptr<Process> ShellExecute(const ShellExecuteInfo& info);

#pragma pop_macro("ShellExecute")

} // namespace velquist::platform
