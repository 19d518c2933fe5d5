/*
 * Carries out the game's file rules on POSIX calls: test-opens with the busy-file wait, whole
 * reads with a stamp, rewrites through an exclusively created temporary file renamed over the
 * target, and appends and edits under an exclusive flock of the file itself. Each write of a game
 * file first calls the write watch or, without one, sys().moment(). While a rename watch is set,
 * rewrites tell it before their rename and again after a failure, and appends become whole
 * rewrites. Because other nodes replace files by rename, open_locked checks after locking that the
 * name still names the locked file.
 */
#include "engine/store/file_access.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "door/sys.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/exit_codes.hpp"
#include "engine/store/store_status.hpp"

namespace {
// Owns one descriptor and closes it however the scope ends; release hands it back unclosed, and -1
// means none is held.
class fd_closer {
public:
    explicit fd_closer(int fd) : fd_(fd) {}
    ~fd_closer() {
        if (fd_ >= 0) ::close(fd_);
    }
    fd_closer(const fd_closer&) = delete;
    fd_closer& operator=(const fd_closer&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// Loops because write may take fewer bytes than asked. EINTR retries; any other error returns
// false with errno left for the caller's report.
bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Hands each chunk of up to 64 KB to take in file order. The buffer is reused, so take must copy
// what it keeps. True at end of file.
bool read_pieces(int fd, const std::function<void(std::string_view piece)>& take) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        take(std::string_view(buf, static_cast<std::size_t>(n)));
    }
}

bool read_all(int fd, std::string& out) {
    out.clear();
    struct stat st;
    // The size only sizes the reservation: a file that changes meanwhile is still read to its end.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    return read_pieces(fd, [&out](std::string_view piece) { out.append(piece); });
}

file_stamp stamp_from(const struct stat& st) {
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), ns(st.st_ctim), ns(st.st_mtim)};
}

// A name in the same directory as the file, never given before: this process's number, and a
// part of the clock and a count, so that a later process of the same number (numbers come
// round again) never makes a name a note may still be looking for.
std::string temp_name_for(const std::string& name) {
    static std::uint64_t count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds stay below 2^30, so the seconds shifted by 30 sit above them, and the count
    // placed from bit 48 separates two calls made in the same nanosecond.
    std::uint64_t unique =
        (static_cast<std::uint64_t>(now.tv_sec) << 30) ^ static_cast<std::uint64_t>(now.tv_nsec) ^ (++count << 48);
    static constexpr char digits[] = "0123456789abcdef";
    std::string part;
    // Sixteen hex digits, highest first.
    for (int shift = 60; shift >= 0; shift -= 4) part += digits[(unique >> shift) & 15];
    // For "players.dat" in process 412: ".players.dat.412-" followed by the 16 digits and ".tmp",
    // in the file's own directory, so the rename never crosses file systems.
    return temp_name_of(name, ::getpid()) + "-" + part + ".tmp";
}

// Opens the file and locks it exclusively, making sure the lock is on the file that the
// name names now (another node may have replaced or erased it while we waited).
int open_locked(const std::string& name, int flags) {
    // O_CREAT makes a missing file, created empty. When the name points at another file after the
    // lock, the stale descriptor is closed and the name is opened again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::open(name.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // flock waits here until every other holder lets go; an interrupted wait only repeats the
        // lock.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return -1;
            }
        }
        struct stat held, named;
        // A file renamed over or erased while we waited fails this test, since its inode is no
        // longer the one the name gives, or stat fails.
        if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    // The name kept changing through 1000 tries.
    return -1;
}

write_watch_fn write_watch = nullptr;
rename_watch_fn rename_watch;

// The rename watch, which never sees its own rewrites.
void tell_rename_watch(const std::string& name, const std::string& temp) {
    // Cleared for the call, so a rewrite made by the watch itself is not reported to it and does
    // not recurse; put back afterwards.
    rename_watch_fn watch = std::exchange(rename_watch, nullptr);
    watch(name, temp);
    rename_watch = std::move(watch);
}

// Without a watch of its own, a write is one of the moments a test may stop the game at.
void watch_write(const std::string& name) {
    if (write_watch)
        write_watch(name);
    else
        sys().moment();
}
}  // namespace

// Opens and closes at once only to classify the file. ENOENT or ENOTDIR give io_missing, a
// directory gives EISDIR, and any other failure gives its errno, with EIO in place of a zero errno
// so that a failure never reads as io_ok.
int test_open(const std::string& name) {
    for (;;) {
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st;
            bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
            ::close(fd);
            return dir ? EISDIR : io_ok;
        }
        if (errno == EINTR) continue;
        if (errno == ENOENT || errno == ENOTDIR) return io_missing;
        return errno == io_ok ? EIO : errno;
    }
}

// A busy file counts as existing.
bool file_exists(const std::string& name) { return test_open(name) != io_missing; }

// Matched on the exact name: "data/players.dat" gets the general code 5.
int busy_exit_code(const std::string& name) {
    if (name == "players.dat") return exit_players_stuck;
    if (name == "quorstat.dat") return exit_stat_stuck;
    if (name == "weapons.dat") return exit_weapons_stuck;
    if (name == "armors.dat") return exit_armors_stuck;
    if (name == "shields.dat") return exit_shields_stuck;
    return exit_file_stuck;
}

int invis_file_available(const std::string& name, int& result) {
    debug_enter("Entering invis_file_available  " + name);
    int tries = 0;
    // A pause follows every try, even a free first one, so a call costs at least 500 ms. The loop
    // stops at the first free or missing result, or after 41 tries, about 20.5 s.
    do {
        result = test_open(name);
        ++tries;
        delay_ms(busy_pause_ms);
    } while (tries < busy_tries && is_busy(result));
    if (is_busy(result)) {
        std::string reason = std::strerror(result);
        // The "FORCE:" prefix gets the line logged even outside debug mode.
        debug_log("FORCE:Could not open " + name + " : " + reason);
        report_store({store_event::file_busy, name, reason, busy_exit_code(name)});
    }
    debug_leave("Leaving invis_file_available");
    return result;
}

// Only a busy first result goes through the wait, so a free file costs one test-open. A file
// erased during the wait gives false.
bool wait_for_file(const std::string& name) {
    int result = test_open(name);
    if (is_busy(result)) invis_file_available(name, result);
    return result == io_ok;
}

void erase_file(const std::string& name) {
    // A missing file calls no watch and is left alone; the unlink's own result is not checked.
    if (!wait_for_file(name)) return;
    watch_write(name);
    ::unlink(name.c_str());
}

void rename_file(const std::string& old_name, const std::string& new_name) {
    if (!wait_for_file(old_name)) return;
    // The watch is told the name that is about to be written, which is the new one.
    watch_write(new_name);
    ::rename(old_name.c_str(), new_name.c_str());
}

std::optional<file_stamp> stamp_of(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return std::nullopt;
    return stamp_from(st);
}

std::optional<file_stamp> stamp_of_open(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return stamp_from(st);
}

file_status read_whole_file(const std::string& name, std::string& contents, file_stamp* stamp) {
    contents.clear();
    file_stamp own;
    // The stamp is taken even when the caller wants none, because its size sizes the buffer.
    file_stamp& s = stamp ? *stamp : own;
    return read_file_pieces(
        name,
        [&contents, &s](std::string_view piece) {
            // Reserved once, on the first piece.
            if (contents.empty() && s.size > 0) contents.reserve(static_cast<std::size_t>(s.size));
            contents.append(piece);
        },
        &s);
}

file_status read_file_pieces(const std::string& name, const std::function<void(std::string_view piece)>& take,
                             file_stamp* stamp) {
    // The file can still vanish between the wait and the open: ENOENT then also reads as missing,
    // and any other failed open as corrupt.
    if (!wait_for_file(name)) return file_status::missing;
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? file_status::missing : file_status::corrupt;
    fd_closer closer(fd);
    // fstat on the open descriptor stamps the file actually read, even when the name is replaced
    // afterwards.
    if (stamp) {
        // Taken before the reading: a change meanwhile gives a stamp that differs later.
        struct stat st;
        if (::fstat(fd, &st) != 0) return file_status::corrupt;
        *stamp = stamp_from(st);
    }
    return read_pieces(fd, take) ? file_status::ok : file_status::corrupt;
}

namespace {
// Calls no write watch of its own, so an append turned into a rewrite makes one moment and not
// two.
bool rewrite_unwatched(const std::string& name, const std::function<bool(const piece_writer& put)>& fill,
                       int new_mode) {
    std::string tmp;
    mode_t mode = 0666;
    struct stat old;
    // Keeps the old file's permission bits; without an old file, 0666 less the umask.
    if (::stat(name.c_str(), &old) == 0) mode = old.st_mode & 07777;
    if (new_mode >= 0) mode = static_cast<mode_t>(new_mode & 07777);
    int fd;
    // O_EXCL refuses any file already there; EEXIST only draws another name.
    do {
        tmp = temp_name_for(name);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && (errno == EINTR || errno == EEXIST));
    if (fd < 0) return false;
    // The data must be on disk before the new name points at it, or a crash could leave
    // an empty file where the players were.
    bool ok = fill([fd](std::string_view piece) { return write_all(fd, piece); }) && ::fdatasync(fd) == 0;
    // open's mode passes through the umask; a mode asked for is meant exactly.
    if (ok && new_mode >= 0 && ::fchmod(fd, mode) != 0) ok = false;
    // A failed close counts as a failed write, since buffered data may not have reached the file.
    if (::close(fd) != 0) ok = false;
    // The rename watch hears of the rewrite only once the temporary file is complete.
    bool watched = ok && rename_watch;
    if (watched) tell_rename_watch(name, tmp);
    if (ok && ::rename(tmp.c_str(), name.c_str()) != 0) ok = false;
    if (!ok && watched) {
        // The watch may change errno, and the report needs the rename's own reason.
        int reason = errno;
        tell_rename_watch(name, "");
        errno = reason;
    }
    if (!ok) {
        // The reason of the failure is what gets reported, not the clean-up's.
        int reason = errno;
        ::unlink(tmp.c_str());
        errno = reason;
    }
    return ok;
}
}  // namespace

bool atomic_rewrite(const std::string& name, std::string_view contents, int new_mode) {
    return atomic_rewrite(
        name, [contents](const piece_writer& put) { return put(contents); }, new_mode);
}

// The write watch is called once, before the temporary file exists, whether or not the rewrite
// then succeeds.
bool atomic_rewrite(const std::string& name, const std::function<bool(const piece_writer& put)>& fill, int new_mode) {
    watch_write(name);
    return rewrite_unwatched(name, fill, new_mode);
}

void rewrite_file(const std::string& name, std::string_view contents) {
    rewrite_file(name, [contents](const piece_writer& put) { return put(contents); });
}

// The same rewrite, with failure reported instead of returned.
void rewrite_file(const std::string& name, const std::function<bool(const piece_writer& put)>& fill) {
    if (!atomic_rewrite(name, fill)) file_write_failed(name);
}

namespace {
// Appends to the file open and locked as fd. While a step follows its renames (the rename
// watch), the file is rewritten whole with the bytes at its end instead, still under the
// lock: a note can tell whether a rewrite landed, never whether bytes added in place did.
bool add_at_end(int fd, const std::string& name, std::string_view bytes) {
    // With O_APPEND, writes already land at the end; the seek only places the offset there for a
    // descriptor opened without it.
    if (!rename_watch) return ::lseek(fd, 0, SEEK_END) >= 0 && write_all(fd, bytes);
    std::string contents;
    // Re-reads from the start under the lock. After the rename, nodes waiting on the old file's
    // lock find that the name has moved, and open_locked makes them reopen the new file.
    if (::lseek(fd, 0, SEEK_SET) < 0 || !read_all(fd, contents)) return false;
    contents += bytes;
    return rewrite_unwatched(
        name, [&contents](const piece_writer& put) { return put(contents); }, -1);
}

// Takes ownership of fd; the -1 of a failed open_locked gives false.
bool append_to(int fd, const std::string& name, std::string_view bytes) {
    if (fd < 0) return false;
    fd_closer closer(fd);
    return add_at_end(fd, name, bytes);
}
}  // namespace

bool append_to_log(const std::string& name, std::string_view bytes) {
    // Calls neither watch and never rewrites, so logging cannot add moments to a test or disturb a
    // noted step.
    int fd = open_locked(name, O_WRONLY | O_APPEND);
    if (fd < 0) return false;
    fd_closer closer(fd);
    return write_all(fd, bytes);
}

// Opens without O_CREAT or a lock: a missing file gives false.
bool append_durably(const std::string& name, std::string_view bytes) {
    watch_write(name);
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    fd_closer closer(fd);
    return write_all(fd, bytes) && ::fdatasync(fd) == 0;
}

bool locked_append(const std::string& name, std::string_view bytes) {
    watch_write(name);
    // O_RDWR, not write-only, because add_at_end may have to read the file back for a rewrite.
    return append_to(open_locked(name, O_RDWR | O_APPEND), name, bytes);
}

bool locked_append_when_free(const std::string& name, std::string_view bytes) {
    return locked_append_when_free(name, [bytes](std::int64_t) { return std::string(bytes); });
}

bool locked_append_when_free(const std::string& name, const std::function<std::string(std::int64_t size)>& bytes) {
    watch_write(name);
    int fd = open_locked(name, O_RDWR | O_APPEND);
    // Only a file that could not be opened goes through the wait (which ends the game when
    // the file stays busy); a failed write is never repeated, or the lines would be doubled.
    if (fd < 0) {
        wait_for_file(name);
        fd = open_locked(name, O_RDWR | O_APPEND);
    }
    if (fd < 0) return false;
    fd_closer closer(fd);
    struct stat st;
    // The size is the one under the lock, so a file created just now by open_locked gives 0 to
    // bytes.
    return ::fstat(fd, &st) == 0 && add_at_end(fd, name, bytes(static_cast<std::int64_t>(st.st_size)));
}

bool locked_tail_update(const std::string& name, std::size_t tail,
                        const std::function<locked_action(std::string& contents, bool whole)>& change) {
    int fd = open_locked(name, O_RDWR);
    if (fd < 0) return false;
    fd_closer closer(fd);
    std::string contents;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    // tail 0: the whole file at once.
    bool from_tail = tail > 0 && static_cast<std::uint64_t>(st.st_size) > tail;
    locked_action action = locked_action::whole;
    if (from_tail) {
        contents.resize(tail);
        ssize_t got;
        do {
            // pread leaves the file offset at 0, so a later read_all still starts at the
            // beginning.
            got = ::pread(fd, contents.data(), tail, st.st_size - static_cast<off_t>(tail));
        } while (got < 0 && errno == EINTR);
        if (got < 0) return false;
        // A short read shrinks the buffer to what arrived.
        contents.resize(static_cast<std::size_t>(got));
        action = change(contents, false);
    }
    if (action == locked_action::whole) {
        // read_all clears the tail first, so change then sees the whole file.
        if (!read_all(fd, contents)) return false;
        action = change(contents, true);
    }
    switch (action) {
    case locked_action::keep:
    case locked_action::whole:
        // A file that was missing (created by our lock) and stays empty is not left behind.
        if (st.st_size == 0 && contents.empty()) ::unlink(name.c_str());
        return true;
    // Renames over the file while its lock is still held, so no append slips in between.
    case locked_action::rewrite: return atomic_rewrite(name, contents);
    // A file that is already gone counts as erased.
    case locked_action::erase: watch_write(name); return ::unlink(name.c_str()) == 0 || errno == ENOENT;
    // The edited contents are added after the current end; the bytes already in the file stay as
    // they are.
    case locked_action::append: watch_write(name); return add_at_end(fd, name, contents);
    }
    return true;
}

bool locked_update(const std::string& name, const std::function<locked_action(std::string& contents)>& change) {
    return locked_tail_update(name, 0, [&change](std::string& contents, bool) { return change(contents); });
}

bool locked_rename(const std::string& from, const std::string& to) {
    // Checked first, because open_locked would create a missing file.
    if (!file_exists(from)) return false;
    int fd = open_locked(from, O_RDONLY);
    if (fd < 0) {
        file_write_failed(to);
        return false;
    }
    fd_closer closer(fd);
    struct stat st;
    // An empty file has nothing to move, so it is erased rather than renamed.
    if (::fstat(fd, &st) == 0 && st.st_size == 0) {
        watch_write(from);
        ::unlink(from.c_str());
        return false;
    }
    watch_write(to);
    // Renamed while locked: an appender that was waiting then finds that the name is gone, and it
    // creates a new file.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    file_write_failed(to);
    return false;
}

void update_locked_file(const std::string& name, const std::function<locked_action(std::string& contents)>& change) {
    if (!locked_update(name, change)) file_write_failed(name);
}

// Must follow the failing call directly, since the reason comes from the system's last error.
void file_write_failed(const std::string& name) {
    std::string reason = system_reason();
    debug_log("FORCE:Could not write " + name + " : " + reason);
    report_store({store_event::write_failed, name, reason, exit_file_stuck});
}

bool replace_file(const std::string& from, const std::string& to) {
    watch_write(to);
    // A missing source is returned as false and not reported.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    file_write_failed(to);
    return false;
}

void set_write_watch(write_watch_fn watch) { write_watch = watch; }

bool overwrite_byte(const std::string& name, std::int64_t offset, char byte) {
    return overwrite_bytes(name, offset, std::string_view(&byte, 1));
}

bool overwrite_bytes(const std::string& name, std::int64_t offset, std::string_view bytes) {
    watch_write(name);
    // No O_CREAT and no lock: a missing file gives false, and a short pwrite counts as a failure.
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok =
        fd >= 0 &&
        ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size()) &&
        ::fdatasync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    return ok;
}

// "saves/players.dat" with pid 412 gives "saves/.players.dat.412": same directory, hidden, and
// marked by process.
std::string temp_name_of(const std::string& name, long pid) {
    std::string::size_type slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return dir + "." + base + "." + std::to_string(pid);
}

void set_rename_watch(rename_watch_fn watch) { rename_watch = std::move(watch); }
