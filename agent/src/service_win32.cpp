// tvkd as a Windows service: installed to start with the system and run unattended, as systemd
// runs it on Linux; stopped by the service manager through the same end request as Ctrl-C.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform.h"
#include "tvk/data_files.h"
#include "tvk/program.h"
#include "tvk/signals.h"

namespace tvk::agent::platform {

namespace {

using tvk::ExitBadSettings;
using tvk::ExitDone;
using tvk::ExitFailed;

// Converts in two calls: the first, with no buffer, only measures; the second fills a string of
// that size. The length is given each time, so the text need not end in a null and none is
// counted: the two bytes of "é" give a length of 1. Empty text gives a length of 0 and so an empty
// string.
std::wstring Wide(std::string_view text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// GetLastError is read before fprintf runs and before the caller's ServiceHandles are closed, so
// the number printed is that of the call that failed. Call it straight after that call, with
// nothing in between.
int Failed(const char* what) {
    std::fprintf(stderr, "tvkd: %s (Windows error %lu)\n", what, GetLastError());
    return ExitFailed;
}

// Owns one handle of the service manager. A null handle stands for a failed open and is not
// closed; copying is barred, so no handle is closed twice.
struct ServiceHandle {
    SC_HANDLE handle;
    explicit ServiceHandle(SC_HANDLE h) : handle(h) {}
    ~ServiceHandle() {
        if (handle) CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
};

int Install(const std::string& name, std::string_view config) {
    std::error_code error;
    // The path is made absolute because a service does not start in the folder where it was
    // installed.
    const std::filesystem::path file = std::filesystem::absolute(Wide(config), error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "tvkd: --config %.*s: no such file\n", static_cast<int>(config.size()),
                     config.data());
        return ExitBadSettings;
    }
    // This line is what the service manager runs later, and ServiceCommand reads it back: NAME
    // goes to RunService, and --config with its path goes on to the agent. Both paths are quoted
    // so that a folder name with spaces stays one argument.
    const std::wstring command = L"\"" + ProgramFile().wstring() + L"\" --service " + Wide(name) +
                                 L" --config \"" + file.wstring() + L"\"";
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.handle) return Failed("cannot reach the service manager");
    const std::wstring display = L"Tarvik agent " + Wide(name);
    // SERVICE_AUTO_START takes effect at the next system start; nothing here starts the service
    // now.
    const ServiceHandle service(
        CreateServiceW(manager.handle, Wide(name).c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service.handle) return Failed("cannot install the service");
    std::fprintf(stderr, "tvkd: service %s installed, started with the system\n", name.c_str());
    return ExitDone;
}

int Remove(const std::string& name) {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.handle) return Failed("cannot reach the service manager");
    const ServiceHandle service(
        OpenServiceW(manager.handle, Wide(name).c_str(), SERVICE_STOP | DELETE));
    if (!service.handle) return Failed("no such service");
    SERVICE_STATUS status{};
    // The result is not looked at: the call also fails when the service is not running, and it is
    // to be removed all the same.
    ControlService(service.handle, SERVICE_CONTROL_STOP, &status);
    if (!DeleteService(service.handle)) return Failed("cannot remove the service");
    std::fprintf(stderr, "tvkd: service %s removed\n", name.c_str());
    return ExitDone;
}

// What the service's own thread needs: the service manager calls ServiceMain with no context.
struct RunningService {
    std::wstring name;
    // Views into the caller's texts, as agent is a pointer to the caller's object: both hold
    // because RunService blocks until the service has ended.
    std::vector<std::string_view> arguments;
    const AgentMain* agent = nullptr;
    SERVICE_STATUS_HANDLE status = nullptr;
    int exitCode = ExitDone;
};
// Set before the dispatcher starts, since ServiceMain, OnControl and Report all reach their data
// through it. One is enough, as the process holds one service.
RunningService* running = nullptr;

void Report(DWORD state, DWORD exitCode = NO_ERROR) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop and shutdown are accepted only while running, so no second request is sent once the
    // stop is pending.
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // An exit code other than 0 is not a Windows error, so it travels in the service's own field:
    // 2, say, is reported as ERROR_SERVICE_SPECIFIC_ERROR with 2 beside it.
    status.dwWin32ExitCode = exitCode == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    status.dwWaitHint = state == SERVICE_RUNNING ? 0 : 10000;
    SetServiceStatus(running->status, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        // Reported before the agent is asked to end: it may end at once, and ServiceMain's
        // SERVICE_STOPPED must not be followed by a late SERVICE_STOP_PENDING.
        Report(SERVICE_STOP_PENDING);
        tvk::AskToEnd();
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    // Comes first, since Report needs the status handle; without one there is no way to report,
    // and the agent is not run.
    running->status = RegisterServiceCtrlHandlerExW(running->name.c_str(), OnControl, nullptr);
    if (!running->status) return;
    Report(SERVICE_RUNNING);
    // The agent runs on this thread until AskToEnd makes it return. Its code is stored before
    // SERVICE_STOPPED is reported, because RunService may go on from then and reads it.
    running->exitCode = (*running->agent)(running->arguments);
    Report(SERVICE_STOPPED, static_cast<DWORD>(running->exitCode));
}

int RunService(const std::string& name, std::vector<std::string_view> arguments,
               const AgentMain& agent) {
    RunningService service{Wide(name), std::move(arguments), &agent};
    running = &service;
    SERVICE_TABLE_ENTRYW table[] = {{service.name.data(), ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped. It fails when the process was not started by the
    // service manager, as when --service is typed at a console.
    if (!StartServiceCtrlDispatcherW(table)) {
        return Failed("--service is for the service manager: install with --install-service");
    }
    running = nullptr;
    return service.exitCode;
}

}  // namespace

// Gives nothing when the first argument is no service command, so that the caller can treat the
// arguments as its own, and otherwise the exit code of the command carried out.
std::optional<int> ServiceCommand(const std::vector<std::string_view>& arguments,
                                  const AgentMain& agent) {
    if (arguments.empty()) return std::nullopt;
    const std::string_view command = arguments[0];
    if (command != "--install-service" && command != "--remove-service" && command != "--service") {
        return std::nullopt;
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr, "tvkd: %.*s needs a service name\n", static_cast<int>(command.size()),
                     command.data());
        return ExitBadSettings;
    }
    const std::string name(arguments[1]);
    if (command == "--remove-service") return Remove(name);
    if (command == "--service") {
        // Skips the command and the name; the size test above makes sure that both are there.
        return RunService(name, {arguments.begin() + 2, arguments.end()}, agent);
    }
    if (arguments.size() != 4 || arguments[2] != "--config") {
        std::fprintf(stderr, "tvkd: usage: tvkd --install-service NAME --config FILE\n");
        return ExitBadSettings;
    }
    return Install(name, arguments[3]);
}

}  // namespace tvk::agent::platform
