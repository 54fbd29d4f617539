#include "sessionmanager.h"

#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    return hostName && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

TestSessionManager::Client* clientOf(SmPointer data)
{
    return static_cast<TestSessionManager::Client*>(data);
}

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
    clientOf(data)->manager->note(dialogType == SmDialogError ? QStringLiteral("interact-request error")
                                                              : QStringLiteral("interact-request normal"));
    // One client at a time would wait its turn; with one client it goes now.
    SmsInteract(conn);
    clientOf(data)->manager->note(QStringLiteral("interact"));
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
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client->manager->closed(client);
}

void setProperties(SmsConn, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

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
        if (!network.startsWith(QLatin1String("local/")))
            continue;
        if (address_.isEmpty())
            address_ = network;
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(objs[i]), QSocketNotifier::Read, this);
        IceListenObj obj = objs[i];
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
        connect(notifier, &QSocketNotifier::activated, this, [conn] {
            if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) {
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

void TestSessionManager::logOff()
{
    shuttingDown_ = true;
    for (Client* c : clients_) {
        if (!c->registered)
            continue;
        c->saving = true;
        SmsSaveYourself(c->conn, SmSaveBoth, True, SmInteractStyleAny, False);
        note(QStringLiteral("save-yourself"));
    }
}

void TestSessionManager::interactDone(bool cancelShutdown)
{
    note(cancelShutdown ? QStringLiteral("interact-done cancel") : QStringLiteral("interact-done"));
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
    note(success ? QStringLiteral("save-yourself-done success") : QStringLiteral("save-yourself-done failure"));
    if (!shuttingDown_
        || std::any_of(clients_.begin(), clients_.end(), [](Client* c) { return c->saving; }))
        return;
    // Everybody has saved: the session ends.
    for (Client* c : clients_) {
        if (!c->registered)
            continue;
        SmsDie(c->conn);
        note(QStringLiteral("die"));
    }
    shuttingDown_ = false;
}

void TestSessionManager::closed(Client* client)
{
    note(QStringLiteral("close-connection"));
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    delete client;
}
