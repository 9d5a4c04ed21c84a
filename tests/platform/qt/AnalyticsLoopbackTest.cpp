// Needs Qt Network, which a core-only build leaves out.
#ifdef QT_NETWORK_LIB

// Before any Qt header: Qt's "emit" keyword macro would eat Signal::emit.
#include "core/shell/AnalyticsClient.h"

#include "platform/qt/QtRuntime.h"
#include "platform/qt/gui/QtHttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ovrik {
namespace {

// Answers every complete request on 127.0.0.1 with 204 and keeps what it received.
class EventServer {
public:
    std::vector<QByteArray> requests;

    EventServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }
    std::string url() const {
        return QString("http://127.0.0.1:%1/events").arg(server_.serverPort()).toStdString();
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(&server_);
            auto data = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, data] {
                *data += socket->readAll();
                const auto end = data->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray& line : data->left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (data->size() < end + 4 + length)
                    return;
                requests.push_back(*data);
                socket->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    }
    QTcpServer server_;
};

TEST(AnalyticsLoopback, ABatchIsPostedAsJson) {
    qt::QtRuntime runtime;
    auto http = std::make_shared<qt::QtHttpClient>();
    EventServer server;
    auto client = AnalyticsClient::create(runtime, http, server.url());
    client->initialize("APP-ID");
    for (size_t i = 0; i < AnalyticsClient::kBatchSize; ++i)
        client->signal(i == 0 ? "App.launched" : "Switcher.shown");

    QElapsedTimer timer;
    timer.start();
    while ((server.requests.empty() || client->pendingCount() > 0) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    ASSERT_EQ(server.requests.size(), 1u);
    const QByteArray& raw = server.requests[0];
    EXPECT_TRUE(raw.startsWith("POST /events HTTP/1.1\r\n")) << raw.left(40).toStdString();
    EXPECT_TRUE(raw.toLower().contains("content-type: application/json"));
    const auto body = nlohmann::json::parse(raw.mid(raw.indexOf("\r\n\r\n") + 4).toStdString());
    EXPECT_EQ(body["app"], "APP-ID");
    EXPECT_EQ(body["events"].size(), AnalyticsClient::kBatchSize);
    EXPECT_EQ(body["events"][0], "App.launched");
    EXPECT_EQ(client->pendingCount(), 0u);
}

} // namespace
} // namespace ovrik

#endif
