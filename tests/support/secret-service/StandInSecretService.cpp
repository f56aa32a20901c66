// A stand-in Secret Service for tests: owns org.freedesktop.secrets on the session bus
// and speaks as much of the protocol as libsecret uses for one collection (the plain
// session, search, unlock, secrets, create, delete), with a locked collection whose
// unlock prompt answers late or is dismissed, as a person at a real keyring would.
//
//   stand-in-secret-service [--locked] [--prompt-delay-ms N] [--dismiss] [--store FILE]
//                           [-- command [arguments...]]
//
// Runs `command` once the name is owned and exits with its status; without one it
// serves until it is ended. --store keeps the
// items in FILE between runs. Tests steer it on /org/zandole/StandIn (interface
// org.zandole.StandIn): Configure(b locked, i promptDelayMs, b dismiss),
// Fail(s errorName) (every Secret Service call answers with that error, after the
// prompt delay; "" ends it), Slow(i ms) (every Secret Service call is answered that
// late; 0 ends it), Seed(a{ss} attributes, s secret), Secret(a{ss} attributes)
// -> s, ItemCount() -> i, PromptCount() -> i.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

using Attributes = QMap<QString, QString>;

// Travels as the D-Bus structure (oayays): session path, parameters, value, content type.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields written here is the wire signature, and the reading operator below has
// to take them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretMap = QMap<QDBusObjectPath, Secret>;

} // namespace

// The macro has to stand at global scope, so the unnamed namespace closes before it and opens
// again after.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(SecretMap)

namespace {

const QString root = QStringLiteral("/org/freedesktop/secrets");
const QString collectionPath = root + QStringLiteral("/collection/login");
const QString defaultAlias = root + QStringLiteral("/aliases/default");
const QString controlPath = QStringLiteral("/org/zandole/StandIn");
// In this protocol the path "/" stands for "no object": no prompt is needed, or no item was made
// yet.
const QString noPrompt = QStringLiteral("/");

struct Item {
    QString label;
    Attributes attributes;
    QByteArray value;
    QString contentType;
};

// Handles every call below /org itself, in place of one exported object per item, prompt and
// session. Calls come in through handleMessage(), which picks out properties and test controls and
// passes the rest to serve(), at once or late. While `locked` is set, work that needs the
// collection open is parked in a prompt and done when that prompt completes undismissed.
class StandIn : public QDBusVirtualObject {
public:
    bool locked = false;
    bool dismiss = false;
    int promptDelayMs = 0;
    int slowMs = 0;
    QString failWith;
    QString storePath;

    // Items are numbered afresh as they are read, so an object path does not outlast a run. A
    // missing or unreadable file leaves the collection empty.
    void load() {
        QFile file(storePath);
        if (storePath.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        for (const QJsonValue entry : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject object = entry.toObject();
            Item item{object.value("label").toString(), {},
                      QByteArray::fromBase64(object.value("value").toString().toLatin1()),
                      object.value("contentType").toString()};
            const QJsonObject attributes = object.value("attributes").toObject();
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                item.attributes.insert(it.key(), it.value().toString());
            addItem(item);
        }
    }

    QString introspect(const QString&) const override { return {}; }

    // True tells QtDBus that the message is taken care of, even where the answer is sent later
    // from a timer.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        m_connection = connection;
        const QString member = message.member();
        const QString path = message.path();
        const QList<QVariant> args = message.arguments();
        // Comes ahead of Fail and Slow, so property reads are answered at once whatever the tests
        // have set. GetAll gives an empty map, which lets a client's proxy be set up without
        // properties.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            if (member == QLatin1String("GetAll"))
                return reply(message, {QVariant::fromValue(QVariantMap())});
            return fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
        }
        // Also ahead of Fail and Slow; a test can therefore end either one with a prompt answer of
        // its own.
        if (path == controlPath)
            return control(message, member, args);
        // The message is captured by value because the reply is built from it after this call has
        // returned. The fields of the message are read again in serve() for the same reason.
        if (slowMs > 0 && !message.interface().startsWith(QLatin1String("org.freedesktop.DBus"))) {
            QTimer::singleShot(slowMs, Qt::PreciseTimer, m_timerContext, [this, message] { serve(message); });
            return true;
        }
        return serve(message);
    }

    // Answers a call of the Secret Service itself.
    bool serve(const QDBusMessage& message) {
        const QString member = message.member();
        const QString path = message.path();
        const QList<QVariant> args = message.arguments();
        // The error name is copied now, so ending Fail during the wait does not change this
        // answer. The delays add up: with Slow at 200 ms and a prompt delay of 300 ms the error
        // goes out after about 500 ms.
        if (!failWith.isEmpty()) {
            // Late, as a service that breaks or refuses while the person looks on.
            QTimer::singleShot(promptDelayMs, Qt::PreciseTimer, m_timerContext,
                               [this, message, error = failWith] { fail(message, error); });
            return true;
        }
        if (path == root)
            return service(message, member, args);
        if (path == collectionPath || path == defaultAlias) {
            if (member == QLatin1String("CreateItem"))
                return createItem(message, args);
            return fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
        }
        if (path.startsWith(root + QStringLiteral("/prompt/"))) {
            if (member == QLatin1String("Prompt"))
                return runPrompt(message, path);
            if (member == QLatin1String("Dismiss"))
                return reply(message, {});
        }
        // Sessions are not kept anywhere, so whatever is called on one, such as Close, gets an
        // empty reply.
        if (path.startsWith(root + QStringLiteral("/session/")))
            return reply(message, {});
        if (m_items.contains(path) && member == QLatin1String("Delete"))
            return deleteItem(message, path);
        return fail(message, QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"));
    }

private:
    // Returns true, as fail() does, so that a caller can answer and report the message as handled
    // in one statement.
    bool reply(const QDBusMessage& message, const QList<QVariant>& values) {
        m_connection.send(message.createReply(values));
        return true;
    }
    bool fail(const QDBusMessage& message, const QString& name) {
        m_connection.send(message.createErrorReply(name, name));
        return true;
    }

    // The number only ever grows, so a path is not used again within a run: after item 3 is
    // deleted the next one is still 4.
    QString addItem(const Item& item) {
        const QString path = collectionPath + QLatin1Char('/') + QString::number(++m_lastItem);
        m_items.insert(path, item);
        return path;
    }

    // Rewrites the whole file, with values in base64 because JSON strings cannot hold arbitrary
    // bytes. QSaveFile puts the new file in place at commit(), so a failed write leaves the
    // previous one. The map is ordered by path as text: item 10 is written before item 2, and gets
    // the lower number on the next load.
    void save() const {
        if (storePath.isEmpty())
            return;
        QJsonArray entries;
        for (const Item& item : m_items) {
            QJsonObject attributes;
            for (auto it = item.attributes.begin(); it != item.attributes.end(); ++it)
                attributes.insert(it.key(), it.value());
            entries.append(QJsonObject{{"label", item.label},
                                       {"attributes", attributes},
                                       {"value", QString::fromLatin1(item.value.toBase64())},
                                       {"contentType", item.contentType}});
        }
        QSaveFile file(storePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(entries).toJson());
            file.commit();
        }
    }

    // An item matches when it has all the wanted pairs; further attributes do not matter. Wanting
    // {a: 1} finds an item with {a: 1, b: 2}, but not the other way round, and an empty set finds
    // every item. The paths come back in the map's text order.
    QStringList matching(const Attributes& wanted) const {
        QStringList paths;
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            bool all = true;
            for (auto want = wanted.begin(); want != wanted.end() && all; ++want)
                all = it->attributes.value(want.key()) == want.value();
            if (all)
                paths.append(it.key());
        }
        return paths;
    }

    static QList<QDBusObjectPath> objectPaths(const QStringList& paths) {
        QList<QDBusObjectPath> objects;
        for (const QString& path : paths)
            objects.append(QDBusObjectPath(path));
        return objects;
    }

    // A prompt that, once shown, completes after the delay: dismissed, or with the
    // collection unlocked and `result` as its answer.
    QString newPrompt(std::function<QVariant()> result, QVariant dismissedResult) {
        // Making a prompt changes nothing yet: `result` does the parked work, and runs only if the
        // client calls Prompt and the prompt is not dismissed.
        const QString path = root + QStringLiteral("/prompt/") + QString::number(++m_lastPrompt);
        m_prompts.insert(path, {std::move(result), std::move(dismissedResult)});
        return path;
    }

    bool runPrompt(const QDBusMessage& message, const QString& path) {
        // The reply to Prompt goes out first and Completed follows from the event loop, even with
        // a delay of 0, so the client sees them in that order.
        reply(message, {});
        ++m_promptsShown;
        QTimer::singleShot(promptDelayMs, Qt::PreciseTimer, this->m_timerContext, [this, path] {
            const Prompt prompt = m_prompts.take(path);
            QDBusMessage completed = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                                QStringLiteral("Completed"));
            // Read when the timer fires, not when the prompt was shown, so a Configure during the
            // delay still decides how it ends.
            if (dismiss) {
                completed << true << QVariant::fromValue(QDBusVariant(prompt.dismissedResult));
            } else {
                // The lock belongs to the collection, so completing a prompt for creating or
                // deleting an item opens it for all later calls too.
                locked = false;
                completed << false << QVariant::fromValue(QDBusVariant(prompt.result ? prompt.result() : QVariant()));
            }
            m_connection.send(completed);
        });
        return true;
    }

    bool service(const QDBusMessage& message, const QString& member, const QList<QVariant>& args) {
        if (member == QLatin1String("OpenSession")) {
            // Encrypted sessions are refused with NotSupported, on which libsecret falls back to
            // asking for "plain".
            if (args.value(0).toString() != QLatin1String("plain"))
                return fail(message, QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
            const QDBusObjectPath session(root + QStringLiteral("/session/") + QString::number(++m_lastSession));
            return reply(message, {QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(session)});
        }
        if (member == QLatin1String("SearchItems")) {
            // The reply has two lists, unlocked items and then locked ones. One flag covers the
            // collection, so all matches land in the same list: two matches while locked give an
            // empty first list and two paths in the second.
            const QStringList found = matching(qdbus_cast<Attributes>(args.value(0)));
            const QList<QDBusObjectPath> none;
            return reply(message, {QVariant::fromValue(locked ? none : objectPaths(found)),
                                   QVariant::fromValue(locked ? objectPaths(found) : none)});
        }
        if (member == QLatin1String("Unlock")) {
            const QList<QDBusObjectPath> objects = qdbus_cast<QList<QDBusObjectPath>>(args.value(0));
            // Already open: the objects are returned as unlocked with no prompt. Otherwise that
            // list stays empty here and the objects come later as the prompt's result.
            if (!locked)
                return reply(message, {QVariant::fromValue(objects), QVariant::fromValue(QDBusObjectPath(noPrompt))});
            const QString prompt = newPrompt([objects] { return QVariant::fromValue(objects); },
                                             QVariant::fromValue(QList<QDBusObjectPath>()));
            return reply(message, {QVariant::fromValue(QList<QDBusObjectPath>()),
                                   QVariant::fromValue(QDBusObjectPath(prompt))});
        }
        if (member == QLatin1String("GetSecrets")) {
            SecretMap secrets;
            const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(args.value(1));
            for (const QDBusObjectPath& object : qdbus_cast<QList<QDBusObjectPath>>(args.value(0))) {
                // Locked or unknown items are left out of the map rather than failing the call.
                // The check also keeps operator[] below from inserting an empty item under an
                // unknown path.
                if (locked || !m_items.contains(object.path()))
                    continue;
                const Item& item = m_items[object.path()];
                secrets.insert(object, Secret{session, {}, item.value, item.contentType});
            }
            return reply(message, {QVariant::fromValue(secrets)});
        }
        // Whatever alias is asked for, the answer is the one collection there is.
        if (member == QLatin1String("ReadAlias"))
            return reply(message, {QVariant::fromValue(QDBusObjectPath(collectionPath))});
        return fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }

    bool createItem(const QDBusMessage& message, const QList<QVariant>& args) {
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(0));
        const Secret secret = qdbus_cast<Secret>(args.value(1));
        const bool replace = args.value(2).toBool();
        Item item{properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString(),
                  qdbus_cast<Attributes>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes"))),
                  secret.value, secret.contentType};
        // Holds copies of the item and the flag, since behind a prompt it runs after this call has
        // returned. With `replace`, items that carry all of the new item's attributes go first; it
        // has to happen before addItem(), or the new item would match and be removed as well.
        auto create = [this, item, replace] {
            if (replace) {
                for (const QString& path : matching(item.attributes))
                    m_items.remove(path);
            }
            const QString path = addItem(item);
            save();
            return path;
        };
        // The reply is the item's path and a prompt's path, of which one is "/": the prompt when
        // the item is made at once, the item when it has to wait.
        if (!locked)
            return reply(message, {QVariant::fromValue(QDBusObjectPath(create())),
                                   QVariant::fromValue(QDBusObjectPath(noPrompt))});
        const QString prompt = newPrompt([create] { return QVariant::fromValue(QDBusObjectPath(create())); },
                                         QVariant::fromValue(QDBusObjectPath(noPrompt)));
        return reply(message, {QVariant::fromValue(QDBusObjectPath(noPrompt)), QVariant::fromValue(QDBusObjectPath(prompt))});
    }

    bool deleteItem(const QDBusMessage& message, const QString& path) {
        // The returned value serves only as the prompt's result; when the collection is open it is
        // dropped. Removing a path that has gone meanwhile does nothing.
        auto remove = [this, path] {
            m_items.remove(path);
            save();
            return QVariant::fromValue(QString());
        };
        if (!locked) {
            remove();
            return reply(message, {QVariant::fromValue(QDBusObjectPath(noPrompt))});
        }
        return reply(message, {QVariant::fromValue(QDBusObjectPath(newPrompt(remove, QString())))});
    }

    bool control(const QDBusMessage& message, const QString& member, const QList<QVariant>& args) {
        // Changes the state directly: setting `locked` here shows no prompt and leaves prompts
        // already handed out in place.
        if (member == QLatin1String("Configure")) {
            locked = args.value(0).toBool();
            promptDelayMs = args.value(1).toInt();
            dismiss = args.value(2).toBool();
            return reply(message, {});
        }
        if (member == QLatin1String("Slow")) {
            slowMs = args.value(0).toInt();
            return reply(message, {});
        }
        if (member == QLatin1String("Fail")) {
            failWith = args.value(0).toString();
            return reply(message, {});
        }
        // Adds without replacing, locked or not, so seeding the same attributes twice leaves two
        // items.
        if (member == QLatin1String("Seed")) {
            addItem({QStringLiteral("seeded"), qdbus_cast<Attributes>(args.value(0)), args.value(1).toString().toUtf8(),
                     QStringLiteral("text/plain")});
            save();
            return reply(message, {});
        }
        // Reads past the lock, for a test to check what was stored without causing a prompt. With
        // several matches the first path in text order wins, and with none the answer is an empty
        // string.
        if (member == QLatin1String("Secret")) {
            const QStringList found = matching(qdbus_cast<Attributes>(args.value(0)));
            return reply(message, {found.isEmpty() ? QString() : QString::fromUtf8(m_items[found.first()].value)});
        }
        if (member == QLatin1String("ItemCount"))
            return reply(message, {static_cast<int>(m_items.size())});
        // Counts calls of Prompt, dismissed ones included; a prompt that was made but not shown
        // does not count.
        if (member == QLatin1String("PromptCount"))
            return reply(message, {m_promptsShown});
        return fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }

    struct Prompt {
        std::function<QVariant()> result;
        // Sent when the prompt is dismissed, with the same D-Bus type as the real result, so the
        // client can unpack either: a list of paths for Unlock, one path for CreateItem, a string
        // for Delete.
        QVariant dismissedResult;
    };

    QObject m_timers;
    // The context of all delayed answers: once m_timers is destroyed with this object, pending
    // timers no longer call into it.
    QObject* m_timerContext = &m_timers;
    // Replaced by the caller's connection on each message; delayed answers and Completed signals
    // go out on the latest one.
    QDBusConnection m_connection{QString()};
    QMap<QString, Item> m_items;
    QMap<QString, Prompt> m_prompts;
    int m_lastItem = 0;
    int m_lastPrompt = 0;
    int m_lastSession = 0;
    int m_promptsShown = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // QtDBus can marshal these types only after they are registered, so this comes before the
    // first message can arrive.
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<SecretMap>();
    qDBusRegisterMetaType<Attributes>();

    StandIn standIn;
    QStringList arguments = app.arguments().mid(1);
    // Takes options up to "--" and skips unknown ones. From `--locked --prompt-delay-ms 200 --
    // prog x` the list keeps "--", prog and x, and the separator is dropped after the loop.
    while (!arguments.isEmpty() && arguments.first() != QLatin1String("--")) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--locked"))
            standIn.locked = true;
        else if (option == QLatin1String("--dismiss"))
            standIn.dismiss = true;
        else if (option == QLatin1String("--prompt-delay-ms") && !arguments.isEmpty())
            standIn.promptDelayMs = arguments.takeFirst().toInt();
        else if (option == QLatin1String("--store") && !arguments.isEmpty())
            standIn.storePath = arguments.takeFirst();
    }
    if (!arguments.isEmpty())
        arguments.removeFirst(); // "--"
    // Needs the path from --store, and comes before the name is owned so that the first client
    // already finds the stored items.
    standIn.load();

    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that sees the name appear gets its
    // calls answered. SubPath hands over everything below /org, which takes in both the service's
    // paths and the control path. Registering the name fails when another keyring already owns it.
    if (!bus.registerVirtualObject(QStringLiteral("/org"), &standIn, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fputs("stand-in-secret-service: cannot own org.freedesktop.secrets\n", stderr);
        return 2;
    }

    // Without a command it serves until it is ended.
    if (arguments.isEmpty())
        return app.exec();
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ForwardedInputChannel);
    // A command that crashed has no exit code of its own to pass on, so it counts as 1.
    QObject::connect(&command, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
        app.exit(status == QProcess::NormalExit ? code : 1);
    });
    // A command that cannot be started emits no finished(), and without this the loop would run
    // on. 127 is what a shell gives for a command not found. Other errors are left to finished().
    QObject::connect(&command, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            app.exit(127);
    });
    const QString program = arguments.takeFirst();
    // Returns without waiting for the command, whose calls to the service are answered from the
    // event loop below.
    command.start(program, arguments);
    return app.exec();
}
