#pragma once

#include "platform/HttpClient.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace ovrik::qt {

// HTTP GET over Qt Network on the main thread, so completions arrive on the main queue.
class QtHttpClient : public QObject, public platform::HttpClient {
public:
    explicit QtHttpClient(QObject* parent = nullptr);
    ~QtHttpClient() override;

    void get(const platform::HttpRequest& request, Completion completion) override;

    // A redirect may keep or raise the safety of the scheme, never lower it.
    static bool redirectAllowed(const QUrl& from, const QUrl& to);
    // The operating system and its version for a User-Agent, e.g. "Linux 6.1".
    static std::string systemDescription();

private:
    QNetworkAccessManager* manager_;
};

} // namespace ovrik::qt
