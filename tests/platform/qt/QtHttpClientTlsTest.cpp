// Needs Qt Network, which a core-only build leaves out.
#ifdef QT_NETWORK_LIB

#include "platform/qt/gui/QtHttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace ovrik;

namespace {

// A throw-away certificate and key for 127.0.0.1, trusted only inside this test.
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUHT0Nmc91sJclWicfm/vFpLlT0jgwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDA2MDkzMVoYDzIxMjYxMTIw
MDYwOTMxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATW3eGeeHIPHk/aRx98Sp58WOMeyWV38CJLbeQ356JkGYMwuCDVujDB
q2rBcrsg1FfcvLPwQWmVYZ1scYQfdPV1o2QwYjAdBgNVHQ4EFgQUNDq9ad0VVlgD
pcwcRQQp4WIhbE8wHwYDVR0jBBgwFoAUNDq9ad0VVlgDpcwcRQQp4WIhbE8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IHQWIY2WnfCUO7AylIYeiZDEFprUMjfdyunSk/Me/HAcAiEAlGHr/Vxnfpa2Rg8i
tmoz+25udiIz8BeNJJBq5rsGJLE=
-----END CERTIFICATE-----
)";
constexpr const char* kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg18qCBKOXu7FC7555
SJrBZF3wVct3/SWJehOD7/mXZnKhRANCAATW3eGeeHIPHk/aRx98Sp58WOMeyWV3
8CJLbeQ356JkGYMwuCDVujDBq2rBcrsg1FfcvLPwQWmVYZ1scYQfdPV1
-----END PRIVATE KEY-----
)";

// Answers every request on `server` with `reply`, then closes the connection.
void serve(QTcpServer& server, QByteArray reply) {
    auto answer = [&server, reply] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, reply] {
                *head += socket->readAll();
                if (!head->contains("\r\n\r\n"))
                    return;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    };
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, answer);
    QTimer::singleShot(10000, &server, [&server] { server.close(); });
}

QByteArray reply(int status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) +
           " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra +
           "\r\n" + body;
}

} // namespace

TEST(QtHttpClientTls, RedirectFromHttpsToHttpIsRefused) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const QSslCertificate certificate{QByteArray(kCertificate)};
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.setCaCertificates({certificate});
    QSslConfiguration::setDefaultConfiguration(trusting);

    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    serve(plain, reply(200, R"({"version":"6.6.6"})"));
    QSslServer secure;
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(certificate);
    serverConfig.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
    secure.setSslConfiguration(serverConfig);
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost, 0));
    const QString plainUrl = QString("http://127.0.0.1:%1/latest.json").arg(plain.serverPort());
    const QString secureUrl = QString("https://127.0.0.1:%1/latest.json").arg(secure.serverPort());
    serve(secure, reply(302, "", "Location: " + plainUrl.toUtf8() + "\r\n"));

    qt::QtHttpClient client;
    std::optional<platform::HttpResponse> out;
    client.get({secureUrl.toStdString(), {}, platform::millis(3000)},
               [&](platform::HttpResponse r) { out = r; });
    QElapsedTimer t;
    t.start();
    while (!out && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QSslConfiguration::setDefaultConfiguration(saved);

    ASSERT_TRUE(out);
    EXPECT_EQ(out->error, "The server redirected to an address that isn't secure.");
    EXPECT_EQ(out->status, 0);
    EXPECT_EQ(out->body, "");
}

#endif
