#include "download/http_request.h"

namespace updater {
namespace {

QByteArray BasicAuthorization(const HttpCredentials& credentials) {
  return "Basic " + (credentials.user + ':' + credentials.password).toBase64();
}

void AppendLine(QByteArray& request, const QByteArray& line) {
  request += line;
  request += "\r\n";
}

}  // namespace

QByteArray BuildGetRequest(const HttpTarget& target, const std::optional<HttpCredentials>& credentials) {
  QByteArray request;
  AppendLine(request, "GET " + target.path + " HTTP/1.0");
  AppendLine(request, "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  AppendLine(request, "User-Agent: Mozilla/4.0 (compatible; ICS)");
  AppendLine(request, "Host: " + target.host);
  AppendLine(request, "Pragma: no-cache");
  if (credentials) AppendLine(request, "Authorization: " + BasicAuthorization(*credentials));
  AppendLine(request, {});
  return request;
}

}  // namespace updater
