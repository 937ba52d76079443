#include "sdk/store/store_service_client.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

namespace store {
namespace {

constexpr std::size_t kMaxAnswer = 64 * 1024;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  if (body->size() + size * count > kMaxAnswer) return 0;
  body->append(data, size * count);
  return size * count;
}

}  // namespace

StoreServiceAnswer LoginAtStoreService(const std::string& serverUrl, const StoreCredentials& credentials) {
  StoreServiceAnswer answer;
  nlohmann::json request{{"account", credentials.account}, {"password", credentials.password}};
  if (!credentials.nickname.empty()) request["nickname"] = credentials.nickname;
  const std::string payload = request.dump();
  const std::string url = serverUrl + "/login";
  std::string body;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.message = "no HTTP client";
    return answer;
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    answer.message = std::string("store service not reached: ") + curl_easy_strerror(rc);
    return answer;
  }
  answer.status = static_cast<int>(status);
  auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (status != 200) {
    answer.message = json.is_object() && json["error"].is_string() ? json["error"].get<std::string>()
                                                                   : "store service answered " + std::to_string(status);
    return answer;
  }
  if (!json.is_object() || !json["token"].is_string() || !json["nickname"].is_string() ||
      !json["expires"].is_number_integer()) {
    answer.message = "store service answer unreadable";
    return answer;
  }
  answer.ok = true;
  answer.token = json["token"].get<std::string>();
  answer.nickname = json["nickname"].get<std::string>();
  answer.expires = json["expires"].get<std::int64_t>();
  return answer;
}

}  // namespace store
