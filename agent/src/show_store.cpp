/*
 * Keeps the current show and small named notes as files in one folder. Save and SaveNote both go
 * through Write, which fills a new file beside the target, forces it to disk and only then puts it
 * in the target's place, so that a failure on the way leaves the old contents standing. Load and
 * LoadNote go through Read, which tells a file that was never written from one that cannot be
 * read.
 */
#include "tvkagent/show_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tvk/files.h"
#include "tvknet/protocol.h"

#include "platform.h"

namespace tvk::agent {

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
    // Closing can be the first to report a failed write, so Write has to see the result. fd_ is
    // given up beforehand, so that the destructor does not close the same number again, even after
    // a failure.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return platform::CloseFile(fd) == 0;
    }

  private:
    int fd_;
};

// One call may take only part: of 10 bytes, 4 written leave 6 for the next turn. An interrupted
// call is tried again; a result of 0 counts as failure, as the loop might otherwise never end.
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
        // Saved first, because removing the temporary file may change errno.
        const int reason = errno;
        if (!temporary.empty()) platform::RemoveFile(temporary);
        return Failure<StoreError>{StoreError::CannotWrite, std::strerror(reason)};
    };
    std::error_code error;
    // Its error is not looked at: if the folder is not there, creating the file below fails and
    // gives the reason.
    std::filesystem::create_directories(folder_, error);
    // In the same folder as the target, so that the replacement stays within one file system. A
    // note "last" is written as "last.new".
    const std::filesystem::path temporary = target.string() + ".new";
    {
        Descriptor file(platform::CreateFileForWriting(temporary));
        if (file.Get() < 0) return fail({});
        // The order matters: all bytes written, then synced, then closed, and the target is
        // touched only after that. Replacing it before the sync could leave an empty or partial
        // file under the real name after a power cut.
        if (!WriteAll(file.Get(), bytes) || sync_(file.Get()) != 0 || !file.Close()) {
            return fail(temporary);
        }
    }
    if (platform::ReplaceFile(temporary, target, sync_) != 0) return fail(temporary);
    return {};
}

StoreLoad ShowStore::Read(const std::filesystem::path& file) {
    const auto cannotRead = [&](const std::string& why) -> StoreLoad {
        return Failure<StoreError>{StoreError::CannotRead, file.string() + ": " + why};
    };
    // Not read through a stream: a folder in its place would make the read throw.
    auto opened = OpenRegularFile(file);
    if (!opened) {
        // A missing file is a success with nothing in it, as on a first start; any other failure
        // to open is an error.
        if (opened.Error().systemError == ENOENT) return std::optional<std::string>();
        return cannotRead(opened.Message());
    }
    const std::int64_t length = FileLength(opened->get());
    if (length < 0) return cannotRead("its length cannot be told");
    // Nothing kept here is larger than the largest order.
    if (static_cast<std::uint64_t>(length) > net::MaxOrderBytes) {
        return cannotRead("more than " + std::to_string(net::MaxOrderBytes) + " bytes");
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    // Cut to what was really read, in case the file has become shorter since it was measured;
    // otherwise the text would end in null characters.
    text.resize(std::fread(text.data(), 1, text.size(), opened->get()));
    if (std::ferror(opened->get()))
        return cannotRead(FileFailure(FileError::CannotRead, errno).message);
    return std::optional<std::string>(std::move(text));
}

StoreLoad ShowStore::LoadNote(std::string_view name) const {
    return Read(folder_ / name);
}

StoreLoad ShowStore::Load() const {
    return Read(ShowPath());
}

}  // namespace tvk::agent
