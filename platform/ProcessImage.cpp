#include "platform/ProcessImage.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

SystemError ProcessImagePath(pid_t processId, std::string& path) {
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return LastSystemError();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<size_t>(length));
            return SystemError{};
        }
        buffer.resize(buffer.size() + 4096);
    }
}

pid_t CurrentProcessId() { return ::getpid(); }

SystemError LoadedModuleFunction(const std::string& module, const std::string& function,
                                 void*& address, std::string& errorText) {
    address = nullptr;
    void* handle = ::dlopen(module.empty() ? nullptr : module.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        errorText = text ? text : "";
        return SystemError{Win32Error::ModuleNotFound, ENOENT};
    }
    ::dlerror();
    address = ::dlsym(handle, function.c_str());
    const char* text = ::dlerror();
    const bool failed = text != nullptr || address == nullptr;
    errorText = text ? text : "";
    ::dlclose(handle);
    if (failed) {
        return SystemError{Win32Error::ProcedureNotFound, ENOENT};
    }
    return SystemError{};
}

}  // namespace platform
