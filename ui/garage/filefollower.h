#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace garage {
class Garage;
}

namespace ui::garage {

// Tells when the garage file was changed by another connection: another
// Veltrane, veltrane-calc or any program. The file system's notices of the
// file, its -wal and its folder wake it at once (a save in WAL mode may
// write only the -wal); SQLite's data version then tells a change by
// another from this program's own writes and from reads. A slow check
// stands in where the file system gives no notices (some network folders).
class FileFollower : public QObject {
    Q_OBJECT
public:
    FileFollower(::garage::Garage& garage, QObject* parent = nullptr);

    // Follows only while on: a hidden window is read again when shown.
    void setFollowing(bool on);
    bool following() const { return following_; }

    // Looks at once; emits changed() when another connection wrote.
    void check();

signals:
    void changed();

private:
    void watch();

    ::garage::Garage& garage_;
    QFileSystemWatcher watcher_;
    // A save touches the files several times: one look after the burst.
    QTimer settle_;
    QTimer fallback_;
    std::int64_t version_ = 0;
    bool following_ = false;
};

} // namespace ui::garage
