#pragma once

#include <string>

#include "client/app/server_config.h"
#include "client/content/http_downloader.h"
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
  content::HttpOptions configRequest;

  // Issues the configuration request (off the main thread, behind the wait mask); the boot
  // goes on, on the main thread, once it ended.
  void Download();
  bool isDownloading() const { return downloading_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Routine DownloadRoutine(std::string url, content::HttpOptions options);
  void OnDownloaded(const ConfigDownload& result);
  void QuitAlert(const std::string& text);

  bool downloading_ = false;
  bool tablesLoaded_ = false;
};

}  // namespace app
