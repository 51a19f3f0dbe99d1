#include "tvkagent/show_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform.h"

namespace tvk {

namespace {

// A file descriptor, closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) platform::CloseFile(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return platform::CloseFile(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = platform::WriteSome(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int ShowStore::DiskSync(int fd) {
    return platform::SyncToDisk(fd);
}

StoreResult ShowStore::Save(std::string_view showJson) const {
    return Write(ShowPath(), showJson);
}

StoreResult ShowStore::SaveNote(std::string_view name, std::string_view text) const {
    return Write(folder_ / name, text);
}

StoreResult ShowStore::Write(const std::filesystem::path& target, std::string_view bytes) const {
    auto fail = [&](const std::filesystem::path& temporary) -> StoreResult {
        const int reason = errno;
        if (!temporary.empty()) platform::RemoveFile(temporary);
        return Failure<StoreError>{StoreError::CannotWrite, std::strerror(reason)};
    };
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::filesystem::path temporary = target.string() + ".new";
    {
        Descriptor file(platform::CreateFileForWriting(temporary));
        if (file.Get() < 0) return fail({});
        if (!WriteAll(file.Get(), bytes) || sync_(file.Get()) != 0 || !file.Close()) {
            return fail(temporary);
        }
    }
    if (platform::ReplaceFile(temporary, target, sync_) != 0) return fail(temporary);
    return {};
}

std::optional<std::string> ShowStore::LoadNote(std::string_view name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<std::string> ShowStore::Load() const {
    std::ifstream in(ShowPath(), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace tvk
