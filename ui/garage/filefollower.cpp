/*
 * Watches the garage file for writes by other connections and emits changed() when its data
 * version has moved. File system notices and a repeating timer both end in check(), which compares
 * the version with the one last seen. Turning the following on takes the version of that moment as
 * the starting point.
 */
#include "filefollower.h"

#include "garage/store.h"

#include <QFileInfo>

#include <exception>

namespace ui::garage {

namespace {

constexpr int kSettleMs = 30;
// Within a second of a change, even without the file system's notices.
constexpr int kFallbackMs = 700;

} // namespace

FileFollower::FileFollower(::garage::Garage& garage, QObject* parent) : QObject(parent), garage_(garage)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    fallback_.setInterval(kFallbackMs);
    // Each notice restarts the 30 ms, so a steady run of writes could put the look off; the 700 ms
    // timer goes on regardless.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(&settle_, &QTimer::timeout, this, &FileFollower::check);
    connect(&fallback_, &QTimer::timeout, this, &FileFollower::check);
}

void FileFollower::setFollowing(bool on)
{
    if (on == following_)
        return;
    following_ = on;
    if (!on) {
        settle_.stop();
        fallback_.stop();
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        return;
    }
    try {
        version_ = garage_.dataVersion();
    } catch (const std::exception&) {
    }
    watch();
    fallback_.start();
}

void FileFollower::watch()
{
    // A file replaced or a -wal made anew is watched afresh.
    const QString file = QString::fromStdString(garage_.file().string());
    QStringList wanted{QFileInfo(file).absolutePath()};
    for (const QString& path : {file, file + QStringLiteral("-wal")})
        if (QFileInfo::exists(path))
            wanted << path;
    QStringList missing;
    const QStringList watched = watcher_.files() + watcher_.directories();
    for (const QString& path : wanted)
        if (!watched.contains(path))
            missing << path;
    if (!missing.isEmpty())
        watcher_.addPaths(missing);
}

void FileFollower::check()
{
    if (!following_)
        return;
    // Done at each look, because QFileSystemWatcher stops watching a path once its file is removed
    // or replaced.
    watch();
    std::int64_t now = 0;
    try {
        now = garage_.dataVersion();
    } catch (const std::exception&) {
        return; // busy or gone: the next notice or look tries again
    }
    if (now == version_)
        return;
    // Stored before the signal, so a check() made from a connected slot does not report the same
    // change again.
    version_ = now;
    emit changed();
}

} // namespace ui::garage
