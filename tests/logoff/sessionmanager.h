#pragma once

// A session manager of the X session management protocol, as small as a
// test needs: it registers clients, asks them to save and end (a log-off),
// grants interaction, passes a cancelled log-off on to every client, and
// tells the clients to die once all have saved. Everything it sees and
// sends is kept in order as short lines, for the test to compare.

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
    // Sends every client the save request of a log-off: save both the
    // session state and the user's data, shut down, interaction allowed.
    void logOff();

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
    void closed(Client* client);
    void watchConnection(void* iceConn, int fd, bool opening);

private:
    QString error_;
    QString address_;
    QStringList log_;
    std::vector<Client*> clients_;
    std::vector<QSocketNotifier*> listeners_;
    std::vector<std::pair<void*, QSocketNotifier*>> connections_;
    bool shuttingDown_ = false;
    int listenCount_ = 0;
    void* listenObjs_ = nullptr;
};
