#pragma once

// A session manager of the X session management protocol, as small as a
// test needs: it registers clients, asks them to save (a log-off or a
// checkpoint, of any save type and interaction style), grants interaction
// or holds it back, passes a cancelled log-off on to every client, and tells
// the clients to die once all have saved. It can also go away at once, as a
// killed manager does. Everything it sees and sends is kept in order as
// short lines, for the test to compare.

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QSocketNotifier;

class TestSessionManager : public QObject {
    Q_OBJECT
public:
    TestSessionManager();
    ~TestSessionManager() override;

    // Starts listening; false with error() set when that fails. Once per process.
    bool listen();
    QString error() const { return error_; }
    // The value for SESSION_MANAGER: the local socket only.
    QString address() const { return address_; }

    // Clients that registered and are still connected.
    int clients() const;
    // One save request and what the manager does after it.
    struct Save {
        int saveType = 2;      // SmSaveBoth; SmSaveLocal 1, SmSaveGlobal 0
        bool shutdown = true;  // a log-off, else a checkpoint
        int interactStyle = 2; // SmInteractStyleAny; Errors 1, None 0
        bool grantInteraction = true;
        // Once every client has answered a log-off: Die, unless a save
        // failed, which calls the log-off off, or the manager ends the
        // session all the same (as a user's "log off anyway" does).
        bool dieAfterFailure = false;
        // Neither Die nor a cancel: the test ends the session its own way.
        bool holdAfterSave = false;
    };
    // Sends every client the save request; the default is a log-off that
    // saves the session state and the user's data, interaction allowed.
    void logOff(const Save& save);
    void logOff() { logOff(Save{}); }
    void die();
    // Drops every connection without a word, as when the manager is killed.
    void vanish();

    // The last restart command a client gave, one item per element.
    QStringList restartCommand() const { return restartCommand_; }

    // What happened so far, one line per message, e.g. "save-yourself-done
    // success" or "interact-done cancel".
    QStringList log() const { return log_; }
    void clearLog() { log_.clear(); }

    // Called by the library's callbacks.
    struct Client;
    void note(const QString& line) { log_ << line; }
    void adopt(Client* client);
    void registered(Client* client);
    void saveDone(Client* client, bool success);
    void interactDone(bool cancelShutdown);
    void interactRequest(void* smsConn, int dialogType);
    void closed(Client* client);
    void property(const QString& name, const QStringList& values);
    void watchConnection(void* iceConn, int fd, bool opening);

private:
    void drop(Client* client);

    QString error_;
    QString address_;
    QStringList log_;
    std::vector<Client*> clients_;
    std::vector<QSocketNotifier*> listeners_;
    std::vector<std::pair<void*, QSocketNotifier*>> connections_;
    Save save_;
    bool shuttingDown_ = false;
    bool failed_ = false;
    QStringList restartCommand_;
    int listenCount_ = 0;
    void* listenObjs_ = nullptr;
};
