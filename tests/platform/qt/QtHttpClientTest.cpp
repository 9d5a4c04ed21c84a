// Needs Qt Network, which a core-only build leaves out.
#ifdef QT_NETWORK_LIB

// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "core/updates/UpdateChecker.h"

#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtHttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace ovrik;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// A throw-away HTTP server on 127.0.0.1. Each route answers with raw bytes, closes the
// connection without a word (empty), or never answers (absent). It shuts itself down after ten
// seconds whatever happens.
class LoopbackServer {
public:
    std::map<QByteArray, std::optional<QByteArray>> routes;
    std::vector<QByteArray> requests; // raw request heads, in arrival order

    LoopbackServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
        QTimer::singleShot(10000, &server_, [this] { server_.close(); });
    }
    QString url(const char* path) const {
        return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void close() { server_.close(); }

    static QByteArray reply(int status, const QByteArray& body, const QByteArray& extra = {}) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(&server_);
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                *head += socket->readAll();
                if (!head->contains("\r\n\r\n"))
                    return;
                requests.push_back(*head);
                const QByteArray path = head->split(' ').value(1);
                auto route = routes.find(path);
                if (route == routes.end() || !route->second)
                    return; // hold the line
                socket->write(*route->second);
                socket->disconnectFromHost();
            });
        }
    }
    QTcpServer server_;
};

template <class P> bool runUntil(P done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

std::optional<HttpResponse> fetch(qt::QtHttpClient& client, const QString& url, int timeoutMs = 3000) {
    std::optional<HttpResponse> out;
    HttpRequest request{url.toStdString(),
                        {{"Accept", "application/json"}, {"User-Agent", "Ovrik/9.9 (Linux 6.1)"}},
                        platform::millis(timeoutMs)};
    client.get(request, [&](HttpResponse r) { out = std::move(r); });
    runUntil([&] { return out.has_value(); });
    return out;
}

} // namespace

TEST(QtHttpClient, AnswersAndFailures) {
    LoopbackServer server;
    server.routes["/ok"] = LoopbackServer::reply(200, R"({"version":"1.5.0"})");
    server.routes["/missing"] = LoopbackServer::reply(404, "gone");
    server.routes["/moved"] = LoopbackServer::reply(302, "", "Location: /ok\r\n");
    server.routes["/tofile"] = LoopbackServer::reply(302, "", "Location: file:///etc/passwd\r\n");
    server.routes["/hangup"] = QByteArray();
    server.routes["/silent"] = std::nullopt;
    struct Case {
        const char* path;
        int timeoutMs;
        int status;
        std::string body;
        const char* finalPath;
        bool error;
    };
    const Case cases[] = {
        {"/ok", 3000, 200, R"({"version":"1.5.0"})", "/ok", false},
        {"/missing", 3000, 404, "gone", "/missing", false},
        {"/moved", 3000, 200, R"({"version":"1.5.0"})", "/ok", false},
        // Never followed off the web: the redirect itself is the answer.
        {"/tofile", 3000, 302, "", "/tofile", false},
        {"/hangup", 3000, 0, "", nullptr, true},
        {"/silent", 150, 0, "", nullptr, true},
    };
    qt::QtHttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = fetch(client, server.url(c.path), c.timeoutMs);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->error.has_value(), c.error);
        if (c.finalPath) {
            EXPECT_EQ(r->finalUrl, server.url(c.finalPath).toStdString());
        }
    }
    EXPECT_EQ(fetch(client, server.url("/silent"), 150)->error, "The request timed out.");
    const QByteArray first = server.requests.front().toLower();
    EXPECT_TRUE(first.startsWith("get /ok http/1.1\r\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\r\naccept: application/json\r\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\r\nuser-agent: ovrik/9.9 (linux 6.1)\r\n")) << first.toStdString();

    const QString closed = server.url("/ok");
    server.close();
    auto refused = fetch(client, closed);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->error.has_value());
    EXPECT_EQ(refused->status, 0);
}

TEST(QtHttpClient, RedirectsNeverLowerTheScheme) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"https://a.example/latest.json", "https://b.example/latest.json", true},
        {"https://a.example/latest.json", "http://a.example/latest.json", false},
        {"https://a.example/latest.json", "ftp://a.example/latest.json", false},
        {"http://a.example/latest.json", "https://a.example/latest.json", true},
        {"http://a.example/latest.json", "http://b.example/latest.json", true},
        {"http://a.example/latest.json", "file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qt::QtHttpClient::redirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed)
            << c.from << " -> " << c.to;
    EXPECT_EQ(qt::QtHttpClient::systemDescription().rfind("Linux ", 0), 0u)
        << qt::QtHttpClient::systemDescription();
}

TEST(QtHttpClient, ManifestOutcomesOverTheNetwork) {
    using State = UpdateChecker::State;
    LoopbackServer server;
    struct Case {
        const char* path;
        QByteArray reply;
        State state;
        const char* latestURL;
    };
    const Case cases[] = {
        {"/newer", LoopbackServer::reply(200, R"({"version":"v1.5.0","url":"https://example/r/1.5.0"})"),
         State::available("1.5.0"), "https://example/r/1.5.0"},
        {"/same", LoopbackServer::reply(200, R"({"version":"1.4.9","url":"http://example/r"})"),
         State::upToDate(), "https://example/ovrik"},
        {"/error", LoopbackServer::reply(500, R"({"version":"9"})"),
         State::failed("Couldn't check for updates."), "https://example/ovrik"},
        {"/array", LoopbackServer::reply(200, "[]"), State::failed("Unexpected response."),
         "https://example/ovrik"},
        {"/html", LoopbackServer::reply(200, "<html></html>"),
         State::failed(UpdateChecker::kUnreadableMessage), "https://example/ovrik"},
    };
    qt::QtRuntime runtime;
    auto client = std::make_shared<qt::QtHttpClient>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.routes[c.path] = c.reply;
        auto checker = std::make_shared<UpdateChecker>(
            runtime, client, nullptr,
            UpdateChecker::Environment{"1.4.9", server.url(c.path).toStdString(), "https://example/ovrik",
                                       ""});
        bool done = false;
        checker->check([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_EQ(checker->state(), c.state);
        EXPECT_EQ(checker->latestURL(), c.latestURL);
    }
}

#endif
