/*
 * Runs HTTP GET requests through one QNetworkAccessManager owned by this object and reports each
 * request once through its completion. Each request skips the cache, has its own transfer timeout,
 * and follows a redirect only after redirectAllowed() approves that hop. Shared flags link the
 * redirect handler to the finished handler, which turns the reply into a status and body or an
 * error.
 */
#include "platform/qt/gui/QtHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>

#include <algorithm>
#include <memory>

namespace ovrik::qt {

QtHttpClient::QtHttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

QtHttpClient::~QtHttpClient() = default;

bool QtHttpClient::redirectAllowed(const QUrl& from, const QUrl& to) {
    if (!to.isValid())
        return false;
    const QString target = to.scheme().toLower();
    // From https only https may follow; from any other scheme, http or https, so https to http is
    // refused.
    if (from.scheme().compare("https", Qt::CaseInsensitive) == 0)
        return target == "https";
    return target == "https" || target == "http";
}

std::string QtHttpClient::systemDescription() {
    // For a kernel version "6.1-rc2", the parts are "6" and "1-rc2"; the text before '-' gives
    // "6.1", and "linux" becomes "Linux 6.1".
    const QStringList parts = QSysInfo::kernelVersion().split('.');
    QString version = parts.value(0);
    if (parts.size() > 1)
        version += '.' + parts.value(1).section('-', 0, 0);
    QString name = QSysInfo::kernelType();
    if (name == "linux")
        name = "Linux";
    return (name + ' ' + version).trimmed().toStdString();
}

void QtHttpClient::get(const platform::HttpRequest& request, Completion completion) {
    const QUrl url(QString::fromStdString(request.url));
    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt then holds each redirect until redirectAllowed() is emitted on the reply, or until the
    // abort below ends it.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count();
    // Counts whole milliseconds and raises anything shorter to 1 ms, since a timeout of 0 turns
    // Qt's transfer timeout off.
    req.setTransferTimeout(static_cast<int>(std::max<long long>(1, ms)));

    QNetworkReply* reply = manager_->get(req);
    // Lets the finished handler tell a refused hop from any other abort; both lambdas share it.
    auto refusedRedirect = std::make_shared<bool>(false);
    // The reply already names the target when it asks, so the hop is judged from where the
    // exchange stood before it.
    auto current = std::make_shared<QUrl>(url);
    connect(reply, &QNetworkReply::redirected, reply, [reply, refusedRedirect, current](const QUrl& target) {
        const QUrl next = current->resolved(target);
        if (redirectAllowed(*current, next)) {
            *current = next;
            Q_EMIT reply->redirectAllowed();
        } else {
            *refusedRedirect = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [reply, refusedRedirect, completion = std::move(completion)] {
                reply->deleteLater();
                platform::HttpResponse response;
                response.finalUrl = reply->url().toString().toStdString();
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // Checked before the cancel case, because the abort() of a refused hop also ends
                // the reply as OperationCanceledError.
                if (*refusedRedirect) {
                    response.error = "The server redirected to an address that isn't secure.";
                } else if (reply->error() == QNetworkReply::OperationCanceledError) {
                    // Nothing else cancels a request: the transfer timeout ran out.
                    response.error = "The request timed out.";
                } else if (status.isValid()) {
                    // An HTTP answer, whatever its status, is not a transport failure.
                    response.status = status.toInt();
                    response.body = reply->readAll().toStdString();
                } else {
                    response.error = reply->errorString().toStdString();
                }
                completion(std::move(response));
            });
}

} // namespace ovrik::qt
