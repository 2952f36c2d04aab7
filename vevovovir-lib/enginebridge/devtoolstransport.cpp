/*
 * Runs a WebSocket client on an io thread per connection and hands what it receives to the thread
 * of the owning Qt object. Commands are posted to the io_context; parsed messages, body chunks and
 * state changes come back as items in a mutex-guarded queue. The io thread wakes the owner when
 * that queue stops being empty, and the owner takes items one at a time, emitting a signal for
 * each. Reading stops while too many bytes are queued and restarts as the owner drains them.
 * Replacing or destroying a connection emits no closed signal.
 */
#include "devtoolstransport.h"

#include "devtoolsmessagestream.h"

#include <QElapsedTimer>

#include <QMetaObject>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;
// A guard only: the engine's largest replies (bodies) stay far below. Messages
// are not held whole here; the reader caps what it assembles.
constexpr std::uint64_t kMaxMessage = 1024ULL * 1024 * 1024;
constexpr auto kHandshakeTimeout = std::chrono::seconds(5);

struct Item
{
    enum Kind { Opened, Chunk, Message, Unreadable, Closed };
    Kind kind = Message;
    // 0 for Opened and Closed, and for a message that carries no id.
    qint64 id = 0;
    QByteArray bytes;
    QJsonObject message;
    QString text; // an unreadable message's error, or the close's reason
    // The bytes read from the connection since the item before: what the
    // backlog counts.
    qsizetype weight = 0;
};

} // namespace

// One connection: everything of Beast lives on its io thread; the owner only
// posts work to it and takes what it queued.
class DevToolsTransport::Connection
{
public:
    // The io thread starts in the body, when all members exist. streamHandler() runs earlier,
    // before m_bodyIds and the queue are constructed; that works because its lambdas only capture
    // this and touch no member until called.
    Connection(DevToolsTransport *owner, quint16 port, const QByteArray &path,
               qsizetype chunkSize, qsizetype maxAssembled)
        : m_owner(owner)
        , m_port(port)
        , m_path(path.toStdString())
        , m_stream(chunkSize, maxAssembled, streamHandler())
    {
        asio::post(m_io, [this] { connect(); });
        m_thread = std::thread([this] { m_io.run(); });
    }

    // Blocks until the handler in progress ends. The join has to come before the members go,
    // because handlers reach them through a bare this. Writes still waiting are abandoned.
    ~Connection()
    {
        m_guard.reset();
        m_io.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    void send(const QByteArray &message, qint64 bodyId)
    {
        asio::post(m_io, [this, bodyId, text = message.toStdString()]() mutable {
            // Known before the reply can come.
            if (bodyId)
                m_bodyIds.insert(bodyId);
            m_writes.push_back(std::move(text));
            // Only one async_write may be under way on the stream. A size of 1 means none was, so
            // this message starts the chain; otherwise writeNext() reaches it in turn. Before the
            // handshake messages just gather, and its handler starts them.
            if (m_writes.size() == 1 && m_handshaken)
                writeNext();
        });
    }

    void abort()
    {
        asio::post(m_io, [this] { closeSocket(QStringLiteral("connection aborted")); });
    }

    quint16 localPort() const { return m_localPort; }

    std::size_t queuedItems()
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    std::optional<Item> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_queuedBytes -= item.weight;
        // Resuming at half, not just below the limit, avoids a pause after nearly every item. If
        // each read brought 65536 bytes and one item, reading pauses at the 65th (4259840 >
        // 4194304) and resumes once 33 are taken (2097152 left).
        if (m_readPaused && m_queuedBytes <= kBacklogBytes / 2) {
            m_readPaused = false;
            // Posted because the stream belongs to the io thread. Clearing the flag under the lock
            // first means one restart per pause, so two reads never overlap.
            asio::post(m_io, [this] { readNext(); });
        }
        return item;
    }

private:
    DevToolsMessageStream::Handler streamHandler()
    {
        return {[this](qint64 id) { return m_bodyIds.count(id) > 0; },
                [this](qint64 id, const QByteArray &chunk) {
                    queue({Item::Chunk, id, chunk, {}, {}, fedWeight()});
                },
                [this](const QJsonObject &message) {
                    // An event has no id and yields 0, which send() never stores, so the erase
                    // below does nothing for it.
                    const qint64 id = message.value(QStringLiteral("id")).toInteger();
                    m_bodyIds.erase(id);
                    queue({Item::Message, id, {}, message, {}, fedWeight()});
                },
                [this](qint64 id, const QString &error) {
                    m_bodyIds.erase(id);
                    queue({Item::Unreadable, id, {}, {}, error, fedWeight()});
                }};
    }

    // Gives the bytes read since the last item and resets the count. When one read of 65536 bytes
    // yields two items, the first weighs 65536 and the second 0, so nothing is counted twice.
    qsizetype fedWeight() { return std::exchange(m_fed, 0); }

    void connect()
    {
        // Close-on-exec from its creation: a child process started meanwhile
        // (yt-dlp, exiftool, 7zz ...) must not inherit a connection that
        // controls the engine.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        boost::system::error_code assigned;
        if (fd < 0)
            return closed(QString::fromLocal8Bit(std::strerror(errno)));
        m_ws.next_layer().assign(tcp::v4(), fd, assigned);
        // Until assign() succeeds the descriptor has no other owner, so it is closed by hand here;
        // afterwards the socket closes it.
        if (assigned) {
            ::close(fd);
            return closed(QString::fromStdString(assigned.message()));
        }
        m_ws.next_layer().async_connect(
            tcp::endpoint(asio::ip::address_v4::loopback(), m_port),
            [this](const boost::system::error_code &error) {
                if (error)
                    return closed(QString::fromStdString(error.message()));
                boost::system::error_code ignored;
                m_ws.next_layer().set_option(tcp::no_delay(true), ignored);
                m_localPort = m_ws.next_layer().local_endpoint(ignored).port();
                handshake();
            });
    }

    void handshake()
    {
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = kHandshakeTimeout;
        // A session may stay quiet for any length of time without being dropped; only the
        // handshake has a time limit.
        timeout.idle_timeout = websocket::stream_base::none();
        timeout.keep_alive_pings = false;
        m_ws.set_option(timeout);
        m_ws.read_message_max(kMaxMessage);
        m_ws.async_handshake("127.0.0.1:" + std::to_string(m_port), m_path,
                             [this](const boost::system::error_code &error) {
                                 if (error)
                                     return closed(QString::fromStdString(error.message()));
                                 m_handshaken = true;
                                 // Queued before the first read starts, so opened() precedes every
                                 // message.
                                 queue({Item::Opened, 0, {}, {}, {}, 0});
                                 if (!m_writes.empty())
                                     writeNext();
                                 readNext();
                             });
    }

    void readNext()
    {
        m_ws.async_read_some(asio::buffer(m_buffer),
                             [this](const boost::system::error_code &error, std::size_t size) {
                                 if (error)
                                     return closed(readError(error));
                                 const bool end = m_ws.is_message_done();
                                 // An empty piece in mid-message carries nothing to feed. An empty
                                 // last piece still goes through, since the stream needs its end
                                 // flag.
                                 if (size == 0 && !end)
                                     return readNext();
                                 m_fed += qsizetype(size);
                                 // QByteArray copies the bytes here, so the next read may
                                 // overwrite m_buffer.
                                 m_stream.feed(QByteArray(m_buffer.data(), qsizetype(size)), end);
                                 if (!pauseWhenFull())
                                     readNext();
                             });
    }

    QString readError(const boost::system::error_code &error) const
    {
        // After closeSocket() the read fails with a mere cancellation error; the stored reason
        // says why it happened.
        if (!m_closeReason.isEmpty())
            return m_closeReason;
        if (error == websocket::error::closed) {
            const std::string text(m_ws.reason().reason.data(), m_ws.reason().reason.size());
            return text.empty() ? QStringLiteral("the engine closed the connection")
                                : QString::fromStdString(text);
        }
        return QString::fromStdString(error.message());
    }

    void writeNext()
    {
        m_ws.text(true);
        // The buffer only refers to the front string, which therefore stays until the write
        // completes; push_back on a deque does not move it. After an error it is left there, so
        // the size never returns to 1 and no later send() starts a write.
        m_ws.async_write(asio::buffer(m_writes.front()),
                         [this](const boost::system::error_code &error, std::size_t) {
                             if (error)
                                 return closeSocket(QString::fromStdString(error.message()));
                             m_writes.pop_front();
                             if (!m_writes.empty())
                                 writeNext();
                         });
    }

    // Sends no WebSocket close frame. The first reason wins, and the closed item is not queued
    // here: the pending connect, handshake or read fails and calls closed(). While reading is
    // paused, that happens only once take() restarts it.
    void closeSocket(const QString &reason)
    {
        if (m_closeReason.isEmpty())
            m_closeReason = reason;
        boost::system::error_code ignored;
        m_ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        m_ws.next_layer().close(ignored);
    }

    void closed(const QString &reason)
    {
        if (m_closedQueued)
            return;
        m_closedQueued = true;
        queue({Item::Closed, 0, {}, {}, m_closeReason.isEmpty() ? reason : m_closeReason, 0});
    }

    void queue(Item item)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            // Tested before the push: a non-empty queue already has a pass on its way or in
            // progress.
            wake = m_items.empty();
            m_queuedBytes += item.weight;
            m_items.push_back(std::move(item));
        }
        // The owner outlives the io thread: it joins it before it goes.
        if (wake)
            QMetaObject::invokeMethod(m_owner, &DevToolsTransport::deliverPass,
                                      Qt::QueuedConnection);
    }

    // Once per read, after what it gave is queued: true when the backlog is
    // full, and reading waits until the owner takes.
    bool pauseWhenFull()
    {
        // Shares take()'s lock, so the owner cannot drain the queue between the comparison and the
        // flag, which would leave reading paused for good.
        std::lock_guard lock(m_mutex);
        m_readPaused = m_queuedBytes > kBacklogBytes;
        return m_readPaused;
    }

    DevToolsTransport *const m_owner;
    const quint16 m_port;
    const std::string m_path;
    asio::io_context m_io;
    // Keeps run() from returning while no operation is pending, as when reading is paused with
    // nothing to write.
    asio::executor_work_guard<asio::io_context::executor_type> m_guard{m_io.get_executor()};
    websocket::stream<tcp::socket> m_ws{m_io};
    std::array<char, kReadBytes> m_buffer{};
    DevToolsMessageStream m_stream;
    std::set<qint64> m_bodyIds; // commands sent whose reply streams its body
    qsizetype m_fed = 0;        // read, not yet counted in an item
    std::deque<std::string> m_writes;
    bool m_handshaken = false;
    bool m_closedQueued = false;
    QString m_closeReason;
    // Atomic because the io thread writes it and the owner's thread reads it.
    std::atomic<quint16> m_localPort{0};

    std::mutex m_mutex;
    std::deque<Item> m_items;
    // Sum of the weights of the items in m_items, guarded with them by m_mutex.
    qsizetype m_queuedBytes = 0;
    bool m_readPaused = false;

    std::thread m_thread;
};

DevToolsTransport::DevToolsTransport(qsizetype chunkSize, qsizetype maxAssembled, QObject *parent)
    : QObject(parent)
    , m_chunkSize(chunkSize)
    , m_maxAssembled(maxAssembled)
{
}

DevToolsTransport::~DevToolsTransport()
{
    finishConnection();
}

void DevToolsTransport::open(quint16 port, const QByteArray &path)
{
    finishConnection();
    m_connection = std::make_shared<Connection>(this, port, path, m_chunkSize, m_maxAssembled);
}

// The state as the owner has been told it: true from the delivery of the opened item, which may
// come later than the handshake itself.
bool DevToolsTransport::isOpen() const
{
    return m_open;
}

// Dropped silently without a connection; between open() and opened() the message is kept and sent
// after the handshake.
void DevToolsTransport::sendText(const QByteArray &message, qint64 bodyId)
{
    if (m_connection)
        m_connection->send(message, bodyId);
}

void DevToolsTransport::abort()
{
    if (m_connection)
        m_connection->abort();
}

quint16 DevToolsTransport::localPort() const
{
    return m_open && m_connection ? m_connection->localPort() : 0;
}

void DevToolsTransport::deliverArrived()
{
    // What has arrived so far, not what keeps arriving meanwhile (a long reply
    // would hold the thread to its end). One item at a time: a slot may run a
    // nested event loop that comes back here.
    std::size_t arrived = m_connection ? m_connection->queuedItems() : 0;
    bool taken = true;
    // The local shared_ptr keeps the connection alive if a slot replaces it, and m_connection is
    // read again each turn to follow the replacement.
    while (const std::shared_ptr<Connection> connection = m_connection) {
        if (arrived-- == 0) {
            // The io thread gives no wake for a queue that is not empty, so the leftover needs a
            // pass queued from here.
            if (connection->queuedItems() > 0)
                queuePass();
            return;
        }
        if (!deliverOne(connection, &taken) || !taken)
            return;
    }
}

void DevToolsTransport::queuePass()
{
    // The io thread wakes this object only when its queue was empty.
    if (m_passQueued)
        return;
    m_passQueued = true;
    QMetaObject::invokeMethod(this, &DevToolsTransport::deliverPass, Qt::QueuedConnection);
}

void DevToolsTransport::deliverPass()
{
    // Cleared before any signal, so that a nested event loop in a slot can queue a further pass.
    m_passQueued = false;
    QElapsedTimer pass;
    pass.start();
    bool taken = true;
    while (const std::shared_ptr<Connection> connection = m_connection) {
        if (!deliverOne(connection, &taken) || !taken)
            return;
        // Checked after an item, so each pass makes progress, and one slow slot can exceed the
        // limit.
        if (pass.elapsed() >= kPassMs) {
            queuePass();
            return;
        }
    }
}

bool DevToolsTransport::deliverOne(const std::shared_ptr<Connection> &connection, bool *taken)
{
    std::optional<Item> item = connection->take();
    *taken = item.has_value();
    if (!item)
        return true;
    switch (item->kind) {
    case Item::Opened:
        m_open = true;
        emit opened();
        break;
    case Item::Chunk:
        emit bodyChunk(item->id, item->bytes);
        break;
    case Item::Message:
        emit messageReceived(item->message);
        break;
    case Item::Unreadable:
        emit messageUnreadable(item->id, item->text);
        break;
    case Item::Closed:
        // Comes before the signal so that a slot may call open() from closed(); resetting
        // afterwards would destroy the new connection.
        finishConnection();
        emit closed(item->text);
        return false;
    }
    return true;
}

void DevToolsTransport::finishConnection()
{
    m_open = false;
    m_connection.reset();
}
