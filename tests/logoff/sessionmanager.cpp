/*
 * Runs the server side of libSM and libICE inside Qt's event loop. Notifiers set up by listen()
 * accept connections, the ICE connection watch gives each accepted one a notifier of its own, and
 * that one feeds incoming messages to IceProcessMessages. The library then calls the free
 * functions below, which pass the event on to the manager. logOff() sets the state of a round
 * (save_, shuttingDown_, failed_), and the answers that arrive later decide from it what is sent
 * next.
 */
#include "sessionmanager.h"

#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

// Made in newClient(), owned by clients_, and deleted by closed(), drop() or the manager's
// destructor. A client is listed before it registers, so code that sends session messages checks
// registered first.
struct TestSessionManager::Client {
    TestSessionManager* manager;
    SmsConn conn;
    bool registered = false;
    bool saving = false;
};

namespace {

// Only clients on this machine's local socket may connect.
Bool localOnly(char* hostName)
{
    // The transport leads an ICE network ID: "local/host:path" passes, "tcp/host:port" does not,
    // and a null name is refused.
    return hostName && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

TestSessionManager::Client* clientOf(SmPointer data)
{
    return static_cast<TestSessionManager::Client*>(data);
}

// A fresh ID is given even to a client that names a previous one, as a program restored from a
// saved session does.
Status registerClient(SmsConn conn, SmPointer data, char* /*previousId*/)
{
    char* id = SmsGenerateClientID(conn);
    if (!id)
        return 0;
    const Status status = SmsRegisterClientReply(conn, id);
    std::free(id);
    clientOf(data)->manager->registered(clientOf(data));
    return status;
}

void interactRequest(SmsConn conn, SmPointer data, int dialogType)
{
    clientOf(data)->manager->interactRequest(conn, dialogType);
}

void interactDone(SmsConn, SmPointer data, Bool cancelShutdown)
{
    clientOf(data)->manager->interactDone(cancelShutdown);
}

void saveYourselfRequest(SmsConn, SmPointer data, int, Bool, int, Bool, Bool)
{
    clientOf(data)->manager->note(QStringLiteral("save-yourself-request"));
}

void phase2Request(SmsConn conn, SmPointer data)
{
    clientOf(data)->manager->note(QStringLiteral("phase2-request"));
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer data, Bool success)
{
    clientOf(data)->manager->saveDone(clientOf(data), success);
}

void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    TestSessionManager::Client* client = clientOf(data);
    // Fetched first, because SmsCleanUp() frees conn. With negotiation off, IceCloseConnection()
    // closes without asking the peer, and the connection watch then retires the notifier.
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client->manager->closed(client);
}

// The callback owns the array and the properties in it, so both are freed here. Values are counted
// bytes with no promised terminator, hence the explicit length.
void setProperties(SmsConn, SmPointer data, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i) {
        QStringList values;
        for (int v = 0; v < props[i]->num_vals; ++v)
            values << QString::fromUtf8(static_cast<const char*>(props[i]->vals[v].value), props[i]->vals[v].length);
        clientOf(data)->manager->property(QString::fromLatin1(props[i]->name), values);
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

// The client waits for a reply, so it gets an empty list, whatever it has set before.
void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

// Runs when a client opens the session protocol, before it registers. The mask has to name the
// callbacks filled in below.
Status newClient(SmsConn conn, SmPointer managerData, unsigned long* mask, SmsCallbacks* cb, char**)
{
    auto* manager = static_cast<TestSessionManager*>(managerData);
    auto* client = new TestSessionManager::Client{manager, conn};
    manager->adopt(client);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    cb->register_client = {registerClient, client};
    cb->interact_request = {interactRequest, client};
    cb->interact_done = {interactDone, client};
    cb->save_yourself_request = {saveYourselfRequest, client};
    cb->save_yourself_phase2_request = {phase2Request, client};
    cb->save_yourself_done = {saveYourselfDone, client};
    cb->close_connection = {closeConnection, client};
    cb->set_properties = {setProperties, client};
    cb->delete_properties = {deleteProperties, client};
    cb->get_properties = {getProperties, client};
    return 1;
}

void connectionWatch(IceConn conn, IcePointer data, Bool opening, IcePointer*)
{
    static_cast<TestSessionManager*>(data)->watchConnection(conn, IceConnectionNumber(conn), opening);
}

} // namespace

TestSessionManager::TestSessionManager() = default;

TestSessionManager::~TestSessionManager()
{
    // Removed first, so that the library cannot call back into a manager that is gone.
    IceRemoveConnectionWatch(connectionWatch, this);
    for (Client* c : clients_)
        delete c;
    if (listenObjs_)
        IceFreeListenObjs(listenCount_, static_cast<IceListenObj*>(listenObjs_));
}

bool TestSessionManager::listen()
{
    char message[256] = {};
    if (!SmsInitialize("veltrane-test", "1.0", newClient, this, localOnly, sizeof message, message)) {
        error_ = QStringLiteral("SmsInitialize: ") + QString::fromLocal8Bit(message);
        return false;
    }
    // A client that goes away unasked is forgotten, not the end of the test.
    IceSetIOErrorHandler([](IceConn) {});
    // In place before a connection is accepted: without the watch it would get no notifier, and
    // nothing would read from it.
    IceAddConnectionWatch(connectionWatch, this);
    IceListenObj* objs = nullptr;
    if (!IceListenForConnections(&listenCount_, &objs, sizeof message, message)) {
        error_ = QStringLiteral("IceListenForConnections: ") + QString::fromLocal8Bit(message);
        return false;
    }
    listenObjs_ = objs;
    for (int i = 0; i < listenCount_; ++i) {
        IceSetHostBasedAuthProc(objs[i], localOnly);
        char* id = IceGetListenConnectionString(objs[i]);
        const QString network = QString::fromLocal8Bit(id);
        std::free(id);
        // Other transports get no notifier, so their connections are never accepted.
        if (!network.startsWith(QLatin1String("local/")))
            continue;
        if (address_.isEmpty())
            address_ = network;
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(objs[i]), QSocketNotifier::Read, this);
        IceListenObj obj = objs[i];
        // Accepting only starts the connection; its handshake is read by the notifier that
        // watchConnection() makes. The listen object lives until the destructor, so the lambda may
        // keep it.
        connect(notifier, &QSocketNotifier::activated, this, [obj] {
            IceAcceptStatus status;
            IceAcceptConnection(obj, &status);
        });
        listeners_.push_back(notifier);
    }
    if (address_.isEmpty())
        error_ = QStringLiteral("no local socket to listen on");
    return error_.isEmpty();
}

void TestSessionManager::watchConnection(void* iceConn, int fd, bool opening)
{
    auto conn = static_cast<IceConn>(iceConn);
    if (opening) {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, conn] {
            if (IceProcessMessages(conn, nullptr, nullptr) != IceProcessMessagesIOError)
                return;
            // The client went away without closing: forget it.
            const auto it = std::find_if(clients_.begin(), clients_.end(),
                                         [conn](Client* c) { return SmsGetIceConnection(c->conn) == conn; });
            if (it != clients_.end()) {
                note(QStringLiteral("connection-lost"));
                drop(*it);
            } else {
                // The connection broke before newClient() made a record for it, so there is only
                // the ICE side to close.
                IceSetShutdownNegotiation(conn, False);
                IceCloseConnection(conn);
            }
        });
        connections_.emplace_back(iceConn, notifier);
        return;
    }
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [iceConn](const auto& entry) { return entry.first == iceConn; });
    if (it != connections_.end()) {
        // The close can happen inside this notifier's own activated signal, so deletion waits for
        // the event loop, while disabling it stops further reads at once.
        it->second->setEnabled(false);
        it->second->deleteLater();
        connections_.erase(it);
    }
}

int TestSessionManager::clients() const
{
    return static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](Client* c) { return c->registered; }));
}

void TestSessionManager::adopt(Client* client)
{
    clients_.push_back(client);
}

void TestSessionManager::registered(Client* client)
{
    client->registered = true;
    note(QStringLiteral("register"));
}

void TestSessionManager::logOff(const Save& save)
{
    // Kept because interactRequest() and saveDone() consult it when the answers come in.
    save_ = save;
    shuttingDown_ = save.shutdown;
    failed_ = false;
    for (Client* c : clients_) {
        if (!c->registered)
            continue;
        c->saving = true;
        SmsSaveYourself(c->conn, save.saveType, save.shutdown ? True : False, save.interactStyle, False);
        note(QStringLiteral("save-yourself"));
    }
}

void TestSessionManager::interactRequest(void* conn, int dialogType)
{
    note(dialogType == SmDialogError ? QStringLiteral("interact-request error")
                                     : QStringLiteral("interact-request normal"));
    // The request is logged but left unanswered, so the client goes on waiting.
    if (!save_.grantInteraction)
        return;
    // One client at a time would wait its turn; with one client it goes now.
    SmsInteract(static_cast<SmsConn>(conn));
    note(QStringLiteral("interact"));
}

// Reached from saveDone() or called directly by a test. Records stay until the clients disconnect.
// With shuttingDown_ cleared, a late answer to the log-off is logged and leads to no further
// message.
void TestSessionManager::die()
{
    for (Client* c : clients_) {
        if (!c->registered)
            continue;
        SmsDie(c->conn);
        note(QStringLiteral("die"));
    }
    shuttingDown_ = false;
}

// drop() shortens the list, so the loop takes the front until none is left.
void TestSessionManager::vanish()
{
    // Closed without a word, as the kernel closes a killed manager's
    // sockets: the clients read the end of the stream.
    while (!clients_.empty())
        drop(clients_.front());
    note(QStringLiteral("vanish"));
}

// The order matters: conn yields the ICE connection before SmsCleanUp() frees it, and the record
// is deleted after its last use. The client gets no message, only the end of the stream.
void TestSessionManager::drop(Client* client)
{
    IceConn ice = SmsGetIceConnection(client->conn);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    SmsCleanUp(client->conn);
    delete client;
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

void TestSessionManager::interactDone(bool cancelShutdown)
{
    note(cancelShutdown ? QStringLiteral("interact-done cancel") : QStringLiteral("interact-done"));
    // A cancel during a checkpoint, or after the log-off was already called off, is only logged.
    if (!cancelShutdown || !shuttingDown_)
        return;
    // One client called the log-off off: every client hears it.
    shuttingDown_ = false;
    for (Client* c : clients_) {
        if (!c->registered)
            continue;
        SmsShutdownCancelled(c->conn);
        note(QStringLiteral("shutdown-cancelled"));
    }
}

void TestSessionManager::saveDone(Client* client, bool success)
{
    client->saving = false;
    // One refusal counts for the whole round. If two clients answer failure, then success, the
    // first call returns at the check below and the second still finds failed_ true.
    failed_ = failed_ || !success;
    note(success ? QStringLiteral("save-yourself-done success") : QStringLiteral("save-yourself-done failure"));
    if (std::any_of(clients_.begin(), clients_.end(), [](Client* c) { return c->saving; }))
        return;
    // A checkpoint is completed even when a save failed, and logged once however many clients are
    // told.
    if (!save_.shutdown) {
        for (Client* c : clients_) {
            if (c->registered)
                SmsSaveComplete(c->conn);
        }
        note(QStringLiteral("save-complete"));
        return;
    }
    // After a user's cancel, interactDone() has already cleared shuttingDown_ and told the
    // clients. The failure answer that follows stops here, so no second cancellation goes out.
    if (!shuttingDown_ || save_.holdAfterSave)
        return;
    if (failed_ && !save_.dieAfterFailure) {
        // A client could not save: the log-off is called off.
        shuttingDown_ = false;
        for (Client* c : clients_) {
            if (c->registered)
                SmsShutdownCancelled(c->conn);
        }
        note(QStringLiteral("shutdown-cancelled"));
        return;
    }
    // Everybody has answered: the session ends.
    die();
}

// Other properties are ignored. A later command replaces the earlier one, and it outlives its
// client, so a test can read it after the program has ended.
void TestSessionManager::property(const QString& name, const QStringList& values)
{
    if (name == QLatin1String(SmRestartCommand))
        restartCommand_ = values;
}

// Only forgets the record, as closeConnection() has already closed the connection. The pointer is
// invalid after this call.
void TestSessionManager::closed(Client* client)
{
    note(QStringLiteral("close-connection"));
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    delete client;
}
