#pragma once

#include <string>

#include "client/app/http_get.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

// The boot: brings the managers up in their order, asks once for consent to the privacy
// terms, fetches the server configuration and leads to the notice or the login page. Every
// failure on the way ends in an alert whose only button quits.
class AppInit : public engine::Component {
 public:
  std::string platForm;
  std::string key;
  std::string configUrl;
  HttpGetOptions configRequest;

  // Issues the configuration request on a worker; the boot goes on, on the main thread, in
  // the frame after it ended.
  void Download();
  bool isDownloading() const { return downloading_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Routine DownloadRoutine(std::string url, HttpGetOptions options);
  void OnDownloaded(const HttpGetResult& result);
  void QuitAlert(const std::string& text);

  bool downloading_ = false;
};

}  // namespace app
