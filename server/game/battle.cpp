#include "server/game/battle.h"

#include <algorithm>

#include "server/game/record_writer.h"

namespace pawarena::server::game {
namespace {

int32_t Cap(int32_t v) { return std::clamp(v, 0, kStatCap); }
int32_t Arg(const std::vector<int32_t>& e, size_t i, int32_t fallback = 0) { return i < e.size() ? e[i] : fallback; }

}  // namespace

size_t BattleRecord::command_count() const {
  size_t n = 0;
  for (const auto& [turn, cmds] : turns) n += cmds.size();
  return n;
}

Battle::Battle(const GameData& data, const Army& first, const Army& second, uint64_t seed, std::string summon_prefix)
    : data_(data), rng_(seed), summon_prefix_(std::move(summon_prefix)) {
  for (uint32_t camp = 1; camp <= 2; ++camp) {
    const Army& army = camp == 1 ? first : second;
    for (uint32_t slot = 1; slot <= kArmySlots; ++slot) {
      if (!army[slot]) continue;
      Fighter f;
      f.pet = *army[slot];
      // In battle the round's temporary gains count like lasting ones.
      f.pet.atk = Cap(f.pet.shown_atk());
      f.pet.health = Cap(f.pet.shown_health());
      f.pet.tmp_atk = f.pet.tmp_health = 0;
      f.camp = camp;
      f.slot = slot;
      f.alive = f.pet.health > 0;
      fighters_.push_back(f);
    }
  }
}

void Battle::Emit(const char* cmd, const std::string& args) { record_.turns[turn_].push_back({cmd, args}); }

int Battle::Front(uint32_t camp) const {
  int best = -1;
  for (size_t i = 0; i < fighters_.size(); ++i) {
    const Fighter& f = fighters_[i];
    if (f.alive && f.camp == camp && (best < 0 || f.slot < fighters_[best].slot)) best = static_cast<int>(i);
  }
  return best;
}

std::vector<int> Battle::Alive(uint32_t camp) const {
  std::vector<int> out;
  for (size_t i = 0; i < fighters_.size(); ++i) {
    if (fighters_[i].alive && fighters_[i].camp == camp) out.push_back(static_cast<int>(i));
  }
  std::sort(out.begin(), out.end(), [&](int a, int b) { return fighters_[a].slot < fighters_[b].slot; });
  return out;
}

std::vector<const Ability*> Battle::AbilitiesOf(const Fighter& f) const {
  std::vector<const Ability*> out;
  if (const Ability* own = data_.PetAbility(f.pet.kind, f.pet.level)) out.push_back(own);
  if (f.pet.skill != 0) {
    const GoodsKind* goods = data_.Goods(f.pet.skill);
    if (goods && !goods->effect.empty()) out.push_back(&goods->effect);
  }
  return out;
}

BattleRecord Battle::Run() {
  turn_ = 1;
  budget_ = 64;
  // Start of battle: the strongest pets act first, ties by camp and slot.
  std::vector<int> order;
  for (size_t i = 0; i < fighters_.size(); ++i) {
    if (fighters_[i].alive) order.push_back(static_cast<int>(i));
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Fighter &x = fighters_[a], &y = fighters_[b];
    if (x.pet.atk != y.pet.atk) return x.pet.atk > y.pet.atk;
    if (x.camp != y.camp) return x.camp < y.camp;
    return x.slot < y.slot;
  });
  for (int i : order) events_.push_back({Trigger::StartBattle, i});
  Resolve();
  Compact();

  while (turn_ <= kMaxBattleTurns && !SideEmpty(1) && !SideEmpty(2)) {
    budget_ = 64;
    Exchange();
    if (SideEmpty(1) || SideEmpty(2)) break;
    ++turn_;
  }
  const bool first_left = !SideEmpty(1), second_left = !SideEmpty(2);
  record_.winner = first_left == second_left ? BattleWinner::Draw
                   : first_left             ? BattleWinner::First
                                            : BattleWinner::Second;
  // Turns are numbered without gaps, so a turn that began with nothing to do still shows.
  for (uint32_t t = 1; t <= std::min(turn_, kMaxBattleTurns); ++t) record_.turns[t];
  return record_;
}

void Battle::Exchange() {
  int a = Front(1), b = Front(2);
  events_.push_back({Trigger::BeforeAttack, a});
  events_.push_back({Trigger::BeforeAttack, b});
  Resolve();
  a = Front(1);
  b = Front(2);
  if (a >= 0 && b >= 0) {
    CmdArgs args;
    args.from = fighters_[a].pet.guid;
    args.to = fighters_[b].pet.guid;
    Emit("attack", WriteArgs(args));
    const int32_t damage_to_b = fighters_[a].pet.atk, damage_to_a = fighters_[b].pet.atk;
    Hit(b, damage_to_b);
    Hit(a, damage_to_a);
    Resolve();
  }
  Compact();
}

void Battle::Compact() {
  for (uint32_t camp = 1; camp <= 2; ++camp) {
    uint32_t next = 1;
    for (int i : Alive(camp)) {
      Fighter& f = fighters_[i];
      if (f.slot != next) {
        CmdArgs args;
        args.from = f.pet.guid;
        args.preindex = static_cast<int32_t>(f.slot);
        args.curindex = static_cast<int32_t>(next);
        Emit("move", WriteArgs(args));
        f.slot = next;
      }
      ++next;
    }
  }
}

void Battle::Hit(int target, int32_t damage) {
  Fighter& f = fighters_[target];
  if (!f.alive || damage <= 0) return;
  if (f.pet.immune > 0) {
    --f.pet.immune;
    return;
  }
  if (f.pet.shield_times > 0) {
    CmdArgs args;
    args.from = f.pet.guid;
    args.to = f.pet.guid;
    args.shieldnum = f.pet.shield_num;
    args.times = f.pet.shield_times;  // uses before this one: 1 means the last
    Emit("shield", WriteArgs(args));
    damage = std::max(0, damage - f.pet.shield_num);
    --f.pet.shield_times;
    if (damage == 0) return;
  }
  CmdArgs args;
  args.to = f.pet.guid;
  args.num = -damage;
  Emit("hurt", WriteArgs(args));
  f.pet.health = std::max(0, f.pet.health - damage);
  if (f.pet.health > 0) events_.push_back({Trigger::Hurt, target});
}

void Battle::CheckFaints() {
  for (uint32_t camp = 1; camp <= 2; ++camp) {
    for (int i : Alive(camp)) {
      Fighter& f = fighters_[i];
      if (f.pet.health > 0) continue;
      f.alive = false;
      CmdArgs args;
      args.to = f.pet.guid;
      Emit("faint", WriteArgs(args));
      events_.push_back({Trigger::Faint, i});
    }
  }
}

void Battle::Resolve() {
  CheckFaints();
  while (!events_.empty()) {
    const Event event = events_.front();
    events_.erase(events_.begin());
    if (event.subject >= 0 && budget_ > 0) Dispatch(event);
    CheckFaints();
  }
}

bool Battle::Matches(const Ability& ability, int owner, const Event& event) const {
  if (static_cast<Trigger>(ability.trigger) != event.trigger) return false;
  const Fighter &o = fighters_[owner], &s = fighters_[event.subject];
  switch (static_cast<Trigby>(ability.trigby)) {
    case Trigby::Self:
    case Trigby::SelfToo:
      return owner == event.subject;
    case Trigby::AnyFriend:
      return owner != event.subject && o.camp == s.camp;
    case Trigby::FriendAhead: {
      if (owner == event.subject || o.camp != s.camp || s.slot >= o.slot) return false;
      for (const Fighter& f : fighters_) {
        if (f.alive && f.camp == o.camp && f.slot > s.slot && f.slot < o.slot) return false;
      }
      return true;
    }
  }
  return false;
}

void Battle::Dispatch(const Event& event) {
  for (size_t i = 0; i < fighters_.size(); ++i) {
    const Fighter& f = fighters_[i];
    // A fainted pet's own faint ability still fires; otherwise only the living act.
    const bool own_faint = event.trigger == Trigger::Faint && static_cast<int>(i) == event.subject;
    if (!f.alive && !own_faint) continue;
    for (const Ability* ability : AbilitiesOf(f)) {
      if (budget_ <= 0) return;
      if (Matches(*ability, static_cast<int>(i), event)) {
        --budget_;
        Fire(static_cast<int>(i), *ability, event.subject);
      }
    }
  }
}

std::vector<int> Battle::Targets(int owner, const std::vector<int32_t>& spec, int subject) {
  const Fighter& o = fighters_[owner];
  const uint32_t enemy = o.camp == 1 ? 2 : 1;
  const auto kind = spec.empty() ? TargetKind::Self : static_cast<TargetKind>(spec[0]);
  const size_t count = static_cast<size_t>(std::max(1, Arg(spec, 1, 1)));
  auto friends = Alive(o.camp);
  friends.erase(std::remove(friends.begin(), friends.end(), owner), friends.end());
  auto pick = [&](std::vector<int> pool) {
    std::vector<int> out;
    while (!pool.empty() && out.size() < count) {
      const size_t k = Random(static_cast<uint32_t>(pool.size()));
      out.push_back(pool[k]);
      pool.erase(pool.begin() + static_cast<long>(k));
    }
    return out;
  };
  switch (kind) {
    case TargetKind::Self:
      return {owner};
    case TargetKind::RandomFriends:
      return pick(friends);
    case TargetKind::AllFriends:
      return friends;
    case TargetKind::FriendBehind: {
      std::vector<int> out;
      for (int i : friends) {
        if (fighters_[i].slot > o.slot && out.size() < count) out.push_back(i);
      }
      return out;
    }
    case TargetKind::FriendAhead: {
      std::vector<int> out;
      for (auto it = friends.rbegin(); it != friends.rend(); ++it) {
        if (fighters_[*it].slot < o.slot && out.size() < count) out.push_back(*it);
      }
      return out;
    }
    case TargetKind::FrontEnemy: {
      int f = Front(enemy);
      return f < 0 ? std::vector<int>{} : std::vector<int>{f};
    }
    case TargetKind::RandomEnemies:
      return pick(Alive(enemy));
    case TargetKind::AllEnemies:
      return Alive(enemy);
    case TargetKind::WeakestEnemy: {
      auto pool = Alive(enemy);
      if (pool.empty()) return {};
      return {*std::min_element(pool.begin(), pool.end(),
                                [&](int a, int b) { return fighters_[a].pet.health < fighters_[b].pet.health; })};
    }
    case TargetKind::LastEnemy: {
      auto pool = Alive(enemy);
      if (pool.empty()) return {};
      return {pool.back()};
    }
    case TargetKind::Subject:
      if (subject >= 0 && (fighters_[subject].alive || subject == owner)) return {subject};
      return {};
    case TargetKind::WholeSide:
      return Alive(o.camp);
    case TargetKind::Shop:
      return {};
  }
  return {};
}

void Battle::Fire(int owner, const Ability& ability, int subject) {
  const std::vector<int> targets = Targets(owner, ability.targets, subject);
  CmdArgs args;
  args.from = fighters_[owner].pet.guid;
  args.targets = std::vector<std::string>{};
  for (int t : targets) args.targets->push_back(fighters_[t].pet.guid);
  args.effs = ability.effects;
  Emit("skill", WriteArgs(args));
  for (const auto& effect : ability.effects) {
    for (int t : targets) Apply(owner, t, effect);
  }
}

void Battle::Apply(int owner, int target, const std::vector<int32_t>& e) {
  Fighter& t = fighters_[target];
  const int32_t value = Arg(e, 1);
  switch (static_cast<EffectKind>(Arg(e, 0))) {
    case EffectKind::Attack:
    case EffectKind::TmpAtk:
      if (t.alive) t.pet.atk = Cap(t.pet.atk + value);
      break;
    case EffectKind::Health:
    case EffectKind::TmpHealth:
      if (t.alive) t.pet.health = Cap(t.pet.health + value);
      break;
    case EffectKind::Shield:
      t.pet.shield_num = value;
      t.pet.shield_times = std::max(1, Arg(e, 2, 1));
      break;
    case EffectKind::Immuneinjury:
      t.pet.immune += std::max(1, value);
      break;
    case EffectKind::SecKill:
      if (t.alive && (value <= 0 || t.pet.health <= value)) t.pet.health = 0;
      break;
    case EffectKind::Damage:
      Hit(target, value);
      break;
    case EffectKind::Skill:
      switch (static_cast<SkillId>(value)) {
        case SkillId::Summon:
          for (int32_t n = 0; n < std::max(1, Arg(e, 3, 1)); ++n) {
            Summon(owner, static_cast<uint32_t>(Arg(e, 2)), Arg(e, 4, 1), Arg(e, 5, 1));
          }
          break;
        case SkillId::Reborn:
          Revive(target, std::max(1, Arg(e, 2, 1)));
          break;
        case SkillId::AtkMultiply:
          if (t.alive) t.pet.atk = Cap(t.pet.atk + fighters_[owner].pet.atk * Arg(e, 2, 1));
          break;
        case SkillId::Strike:
          Hit(target, Arg(e, 2, 1));
          break;
        case SkillId::Execute:
          if (t.alive) t.pet.health = 0;
          break;
        case SkillId::Splash: {
          const uint32_t slot = t.slot, camp = t.camp;
          Hit(target, Arg(e, 2, 1));
          for (size_t i = 0; i < fighters_.size(); ++i) {
            if (fighters_[i].alive && fighters_[i].camp == camp && fighters_[i].slot == slot + 1) {
              Hit(static_cast<int>(i), Arg(e, 2, 1));
            }
          }
          break;
        }
        case SkillId::Drain: {
          const bool was_alive = t.alive;
          Hit(target, Arg(e, 2, 1));
          Fighter& o = fighters_[owner];
          if (was_alive && o.alive) o.pet.health = Cap(o.pet.health + Arg(e, 2, 1));
          break;
        }
        case SkillId::Guard:
          t.pet.shield_num = Arg(e, 2, 1);
          t.pet.shield_times = std::max(1, Arg(e, 3, 1));
          break;
        case SkillId::Shake:
          if (t.alive) t.pet.atk = Cap(t.pet.atk - Arg(e, 2, 1));
          break;
      }
      break;
    case EffectKind::Coin:
    case EffectKind::Shop:
    case EffectKind::Experience:
    case EffectKind::Buff:
      break;  // recruit-phase effects; nothing in battle
  }
}

void Battle::Summon(int owner, uint32_t kind, int32_t atk, int32_t health) {
  const PetKind* pet_kind = data_.Pet(kind);
  if (!pet_kind) return;
  const Fighter& o = fighters_[owner];
  const uint32_t camp = o.camp;
  bool used[kArmySlots + 2] = {};
  for (const Fighter& f : fighters_) {
    if (f.alive && f.camp == camp) used[f.slot] = true;
  }
  // The summoner's own place first, then the nearest free one behind it, then any.
  uint32_t slot = 0;
  for (uint32_t s = std::max<uint32_t>(1, o.slot); s <= kArmySlots && !slot; ++s) {
    if (!used[s]) slot = s;
  }
  for (uint32_t s = 1; s <= kArmySlots && !slot; ++s) {
    if (!used[s]) slot = s;
  }
  if (!slot) return;
  Fighter f;
  f.pet.guid = summon_prefix_ + std::to_string(++summons_);
  f.pet.kind = kind;
  f.pet.name = pet_kind->name;
  f.pet.atk = Cap(atk);
  f.pet.health = std::max(1, Cap(health));
  f.camp = camp;
  f.slot = slot;
  fighters_.push_back(f);
  CmdArgs args;
  args.from = fighters_[owner].pet.guid;
  args.pet = &fighters_.back().pet;
  args.pet_slot = slot;
  args.pet_camp = camp;
  Emit("summon", WriteArgs(args));
  events_.push_back({Trigger::Summoned, static_cast<int>(fighters_.size() - 1)});
}

void Battle::Revive(int target, int32_t health) {
  Fighter& t = fighters_[target];
  if (t.alive || t.reborn_used) return;
  bool used[kArmySlots + 2] = {};
  for (const Fighter& f : fighters_) {
    if (f.alive && f.camp == t.camp) used[f.slot] = true;
  }
  uint32_t slot = used[t.slot] ? 0 : t.slot;
  for (uint32_t s = 1; s <= kArmySlots && !slot; ++s) {
    if (!used[s]) slot = s;
  }
  if (!slot) return;
  t.alive = true;
  t.reborn_used = true;
  t.slot = slot;
  t.pet.health = Cap(health);
  CmdArgs args;
  args.pet = &t.pet;
  args.pet_slot = slot;
  args.pet_camp = t.camp;
  args.slot = static_cast<int32_t>(slot);
  Emit("reborn", WriteArgs(args));
}

}  // namespace pawarena::server::game
