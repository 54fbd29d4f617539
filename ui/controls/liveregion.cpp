#include "liveregion.h"

#include "resultlabel.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMetaObject>

// Qt 6.4's accessibility bridge answers the AT-SPI call GetAttributes with
// an empty set for every object, and offers no interface through which a
// control could add any. So once the bridge is up, its handler for the
// accessible objects on the accessibility bus is wrapped: GetAttributes on a
// result label is answered here, every other call goes to Qt's handler as
// it came. The bridge's own names are relied on: its connection is named
// "a11y", its objects live under /org/a11y/atspi/accessible/<unique id>.

namespace ui {
namespace {

const QString kBridgePath = QStringLiteral("/org/a11y/atspi/accessible");
using Attributes = QMap<QString, QString>; // a{ss} on the bus

// The object a bus path names, if it is one of the bridge's objects.
QObject* objectAt(const QString& path)
{
    if (!path.startsWith(kBridgePath + QLatin1Char('/')))
        return nullptr;
    bool ok = false;
    const uint id = QStringView(path).mid(kBridgePath.size() + 1).toUInt(&ok);
    QAccessibleInterface* const accessible = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return accessible && accessible->isValid() ? accessible->object() : nullptr;
}

class LiveRegionAttributes final : public QDBusVirtualObject {
public:
    explicit LiveRegionAttributes(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), bridge_(bridge) {}

    QString introspect(const QString& path) const override { return bridge_->introspect(path); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() == QDBusMessage::MethodCallMessage
            && message.interface() == QLatin1String("org.a11y.atspi.Accessible")
            && message.member() == QLatin1String("GetAttributes")
            && qobject_cast<ResultLabel*>(objectAt(message.path()))) {
            // The label is the region: a change of its text is read when
            // the reader is idle, without cutting into what it says.
            const Attributes attributes{{QStringLiteral("live"), QStringLiteral("polite")},
                                        {QStringLiteral("container-live"), QStringLiteral("polite")}};
            return connection.send(message.createReply(QVariant::fromValue(attributes)));
        }
        return bridge_->handleMessage(message, connection);
    }

private:
    QDBusVirtualObject* bridge_;
};

// Wraps the bridge's handler, once it is registered.
void wrapBridge()
{
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    auto* const bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kBridgePath));
    if (bridge == nullptr || dynamic_cast<LiveRegionAttributes*>(bridge) != nullptr)
        return;
    qDBusRegisterMetaType<Attributes>();
    auto* const wrapper = new LiveRegionAttributes(bridge);
    bus.unregisterObject(kBridgePath);
    if (!bus.registerVirtualObject(kBridgePath, wrapper, QDBusConnection::SubPath)) {
        bus.registerVirtualObject(kBridgePath, bridge, QDBusConnection::SubPath);
        delete wrapper;
    }
}

// The bridge switches accessibility on, then registers its handler in the
// same call: the wrapping waits for the event loop.
class BridgeWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(QCoreApplication::instance(), wrapBridge, Qt::QueuedConnection);
    }
};

} // namespace

void announceResultsPolitely()
{
    static BridgeWatch* const watch = [] {
        auto* w = new BridgeWatch;
        QAccessible::installActivationObserver(w);
        return w;
    }();
    if (QAccessible::isActive())
        watch->accessibilityActiveChanged(true);
}

} // namespace ui
