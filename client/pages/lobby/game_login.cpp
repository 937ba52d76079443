/*
 * Runs the login page from the button click to the main page. OnLogin hands the user name to the
 * current login object, and a timeout event offers a retry. The way forward is S2C_ENTER_GAME,
 * whose handler opens the loading screen, may open the main page and closes this one. Both the
 * timeout and the enter handler check isReconnecting, because a reconnection overlay deals with
 * the same events.
 */
#include "client/pages/lobby/game_login.h"

#include "client/audio/audio_manager.h"
#include "client/foundation/event_system.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/pages/lobby/page_type.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "wire/Player.pb.h"

namespace lobby {
namespace {

void ClearClicks(engine::GameObject* button) {
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

}  // namespace

std::vector<ui::WidgetBinding> GameLogin::Widgets() {
  return {
      {"login_panel/login/server_list/Template/Viewport/_svr_content", &svr_content},
      {"login_panel/login/server_list/Template/Viewport/_svr_content/_srv_item", &svr_item},
      {"login_panel/login/_input_user", &input_user},
      {"login_panel/login/_input_pass", &input_pwd},
      {"login_panel/login/_bt_login", &btn_login},
      {"login_panel/login/_bt_reg", &btn_reg},
      {"login_panel/login/_bt_goto_reg", &btn_goto_reg},
      {"login_panel/login/_bt_goto_login", &btn_goto_login},
      {"login_panel/login/_tg_agree", &tg_agree},
      {"login_panel/login/_bt_argee", &btn_agree},
      {"_txt_version", &txt_version},
      {"login_panel/login", &img_login},
  };
}

void GameLogin::InitEvent() {
  AddMsgHandler(net::Protocol::C2S_LOGIN, &GameLogin::OnLoginAnswer);
  AddMsgHandler(net::Protocol::S2C_ENTER_GAME, &GameLogin::OnEnterGame);
  // This listener sits in the global event system and not among the page's message handlers, so
  // the destructor takes it off.
  foundation::EventSystem::AddListener(session::LoginImpl::kLoginTimeoutEvent,
                                       foundation::EventDispatcher(this, &GameLogin::OnLoginTimeout));
}

GameLogin::~GameLogin() {
  // Names the same object and method as InitEvent did. Without the removal the event system would
  // go on holding a dispatcher to a destroyed page.
  foundation::EventSystem::RemoveListener(session::LoginImpl::kLoginTimeoutEvent,
                                          foundation::EventDispatcher(this, &GameLogin::OnLoginTimeout));
}

void GameLogin::Init() {
  ui::SetLabel(txt_version, "v" + engine::Application::version());
  ui::AddClickListener(btn_login, [this] { OnLogin(); });
  ui::AddClickListener(btn_goto_login, [this] { OnGo2Login(); });
  ui::AddClickListener(btn_goto_reg, [this] { OnGo2Register(); });
  // There may be no login object, as in a test that sets it to null; the page then still opens,
  // and OnLogin does nothing beyond its sound.
  if (auto* login = session::LoginImpl::current()) login->TapInit();
}

void GameLogin::OnShow() { audio::AudioManager::Instance()->PlayBGM("denglu_BGM"); }

void GameLogin::RemoveEvent() {
  ClearClicks(btn_login);
  ClearClicks(btn_goto_login);
  ClearClicks(btn_goto_reg);
}

void GameLogin::OnLogin() {
  ui::PlaySoundEffect("anniu_button");
  auto* login = session::LoginImpl::current();
  if (!login) return;
  login->SetUsername(ui::GetLabel(input_user));
  login->Login();
}

void GameLogin::OnLoginTimeout(foundation::EventParams) {
  // During a reconnection the overlay goes on with its next attempt.
  if (!isOpening || session::DataManager::Instance()->isReconnecting) return;
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleYes;
  alert.msg = "登录超时,请检查网络后重试";
  alert.msgYES = "重试";
  alert.msgNO = "取消";
  // Holds this page, which therefore has to outlive the alert. The alert is closed before the new
  // attempt, so one raised by that attempt is not closed by mistake.
  alert.callYES = [this] {
    ui::UIManager::Instance()->CloseAlert();
    OnLogin();
  };
  alert.callNO = [] { ui::UIManager::Instance()->CloseAlert(); };
  ui::UIManager::Instance()->OpenAlert(alert);
}

// The answer is just logged; entering the game waits for S2C_ENTER_GAME.
void GameLogin::OnLoginAnswer(int, const net::MessagePtr&) { engine::Log::Info("C2S_LOGIN : "); }

void GameLogin::OnEnterGame(int, const net::MessagePtr& message) {
  const bool reconnecting = session::DataManager::Instance()->isReconnecting;
  // During a reconnection the overlay takes the message; but a player still on this page
  // (the connection was lost before the first login went through) must still go on.
  if (reconnecting && !isOpening) return;
  // Gives null for an empty message as well as for one of another type, and both leave the login
  // page open.
  const auto* info = dynamic_cast<const ::GameInfo*>(message.get());
  if (!info) {
    engine::Log::Info("不可以是空数据");
    return;
  }
  // The overlay starts the heartbeat of a reconnection, so it starts once.
  if (!reconnecting) net::ZoNetwork::Instance()->StartHeart(10, net::Protocol::C2S_PING);
  engine::Log::Info("S2C_ENTER_GAME : {}", info->state());
  auto* manager = ui::UIManager::Instance();
  manager->OpenGameLoading();
  // Any state other than 1 opens no main page here, yet the loading screen is up and the login
  // page still closes below.
  if (info->state() == 1) manager->OpenPage(ui::UIPanleName::game_main, PageType::gamemain);
  manager->ClosePage(ui::UIPanleName::game_login, true);
}

}  // namespace lobby
