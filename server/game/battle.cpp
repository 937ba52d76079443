/*
 * Plays out one battle between two armies and writes it down as commands per turn that a client
 * can replay. Run queues the start-of-battle events, then repeats Exchange until a side is empty
 * or the turn limit passes. Resolve drains the event queue: Dispatch finds the abilities that
 * answer an event, Fire applies their effects, and hits, faints and summons queue further events.
 * Pets are passed around as indexes into fighters_, which only grows, so an index stays valid
 * where a reference may not. Real stats and the stats the replay shows are kept side by side, and
 * Reconcile closes the gap for living pets. Random picks share one seeded generator, so the order
 * of draws is part of the result.
 */
#include "server/game/battle.h"

#include <algorithm>

#include "server/game/ability_match.h"
#include "server/game/record_writer.h"

namespace pawarena::server::game {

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
      // The gains are now part of atk and health, so the separate fields are cleared to keep them
      // from counting twice.
      f.pet.tmp_atk = f.pet.tmp_health = 0;
      f.camp = camp;
      f.slot = slot;
      // A pet that arrives with 0 health never takes the field: it gets no faint command and no
      // events, but still appears in the end list.
      f.alive = f.pet.health > 0;
      f.shown_atk = f.pet.atk;
      f.shown_health = f.pet.health;
      LookUpAbilities(f);
      fighters_.push_back(f);
    }
  }
}

// Appends a command to the current turn. The turn's list is looked up only when the turn changes;
// the cached pointer holds because a std::map does not move its values when other turns are added.
void Battle::Emit(const char* cmd, std::string args) {
  if (turn_ != current_turn_ || !current_) {
    current_ = &record_.turns[turn_];
    current_turn_ = turn_;
    current_->reserve(16);
  }
  current_->push_back({cmd, std::move(args)});
}

// Gives the index of the living pet with the lowest slot, or -1 for an empty side. A pet at 0
// health still counts until CheckFaints clears its alive flag.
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
  // Summons are appended to fighters_ and pets change slots, so index order says nothing about who
  // stands in front.
  std::sort(out.begin(), out.end(), [&](int a, int b) { return fighters_[a].slot < fighters_[b].slot; });
  return out;
}

// Entry 0 comes from the pet's kind and level, entry 1 from its carried goods; either may be null.
// Both point into data_, which must outlive the battle, and the lookup has to be repeated when a
// level changes.
void Battle::LookUpAbilities(Fighter& f) const {
  f.abilities = {data_.PetAbility(f.pet.kind, f.pet.level), nullptr};
  if (f.pet.skill != 0) {
    const GoodsKind* goods = data_.Goods(f.pet.skill);
    if (goods && !goods->effect.empty()) f.abilities[1] = &goods->effect;
  }
}

BattleRecord Battle::Run() {
  turn_ = 1;
  // The start-of-battle abilities have this budget to themselves; the loop below refills it before
  // the first exchange, though both belong to turn 1.
  budget_ = 64;
  // Start of battle in army order, front first, the two sides taking turns.
  for (uint32_t slot = 1; slot <= kArmySlots; ++slot) {
    for (uint32_t camp = 1; camp <= 2; ++camp) {
      for (size_t i = 0; i < fighters_.size(); ++i) {
        if (fighters_[i].alive && fighters_[i].camp == camp && fighters_[i].slot == slot) {
          events_.push_back({Trigger::StartBattle, static_cast<int>(i)});
        }
      }
    }
  }
  Resolve();
  Compact();

  while (turn_ <= kMaxBattleTurns && !SideEmpty(1) && !SideEmpty(2)) {
    budget_ = 64;
    Exchange();
    // Leaving before the increment keeps turn_ at the last turn played. If both sides outlast turn
    // 50, turn_ ends at 51, which is why the gap filling below takes the smaller value.
    if (SideEmpty(1) || SideEmpty(2)) break;
    ++turn_;
  }
  // Equal flags mean both sides fell or both are still standing at the turn limit; either way it
  // is a draw.
  const bool first_left = !SideEmpty(1), second_left = !SideEmpty(2);
  record_.winner = first_left == second_left ? BattleWinner::Draw
                   : first_left              ? BattleWinner::First
                                             : BattleWinner::Second;
  // Turn numbers have no gaps (a gap would end the replay there).
  for (uint32_t t = 1; t <= std::min(turn_, kMaxBattleTurns); ++t) record_.turns[t];
  for (const Fighter& f : fighters_) {
    record_.end.push_back({f.pet.guid, f.camp, f.slot, f.pet.atk, f.pet.health, f.alive});
  }
  // The record is a member, so it has to be moved out explicitly to avoid a copy. That uses it up:
  // a Battle is good for one Run.
  return std::move(record_);
}

void Battle::Exchange() {
  events_.push_back({Trigger::BeforeAttack, Front(1)});
  events_.push_back({Trigger::BeforeAttack, Front(2)});
  Resolve();
  // The fronts are read again because the abilities before the attack may have felled, summoned or
  // revived pets.
  const int a = Front(1), b = Front(2);
  if (a >= 0 && b >= 0) {
    CmdArgs args;
    args.from = fighters_[a].pet.guid;
    args.to = fighters_[b].pet.guid;
    Emit("attack", WriteArgs(args));
    // Both strike at once: the damage is fixed before either hit lands.
    const int32_t damage_to_b = fighters_[a].pet.atk, damage_to_a = fighters_[b].pet.atk;
    // Hit only lowers health and leaves the alive flag alone, so the second blow lands even if its
    // striker has just dropped to 0. The faints follow in Resolve.
    Hit(b, damage_to_b, a);
    Hit(a, damage_to_a, b);
    Resolve();
  }
  Compact();
}

// Closes the gaps front first, so each pet moves into a slot already vacated: living pets in slots
// 2 and 4 end up in 1 and 2. It runs only after Resolve, so during the events a fainted pet's slot
// stays open for a summon.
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

void Battle::Hit(int target, int32_t damage, int source, bool piercing) {
  Fighter& f = fighters_[target];
  if (!f.alive || damage <= 0) return;
  if (!piercing && f.pet.shield_times > 0) {
    // A shield takes the whole hit; `times` tells the uses it had, so 1 is its last.
    CmdArgs args;
    args.from = f.pet.guid;
    args.to = f.pet.guid;
    args.shieldnum = damage;
    args.times = f.pet.shield_times;
    Emit("shield", WriteArgs(args));
    --f.pet.shield_times;
    return;
  }
  // Reduction never cancels a hit completely: 5 damage against 3 leaves 2, and 2 against 3 still
  // does 1.
  if (!piercing && f.pet.immune > 0) damage = std::max(1, damage - f.pet.immune);
  CmdArgs args;
  args.to = f.pet.guid;
  args.num = -damage;
  Emit("hurt", WriteArgs(args));
  f.pet.health = std::max(0, f.pet.health - damage);
  // The hurt command already shows this loss, so the shown health drops with the real one and
  // Reconcile does not send it again.
  f.shown_health = std::max(0, f.shown_health - damage);
  // Only a survivor answers being hurt; a pet at 0 gets a Faint event from CheckFaints instead.
  if (f.pet.health > 0) events_.push_back({Trigger::Hurt, target, source});
}

void Battle::CheckFaints() {
  for (uint32_t camp = 1; camp <= 2; ++camp) {
    for (size_t n = 0; n < fighters_.size(); ++n) {
      const int i = static_cast<int>(n);
      Fighter& f = fighters_[i];
      if (!f.alive || f.camp != camp || f.pet.health > 0) continue;
      f.alive = false;
      // Set once per camp and kept for the whole battle, even after that pet has been brought
      // back.
      if (!f.fainted_once && first_fainted_[camp] < 0) first_fainted_[camp] = i;
      f.fainted_once = true;
      CmdArgs args;
      args.to = f.pet.guid;
      Emit("faint", WriteArgs(args));
      events_.push_back({Trigger::Faint, i});
    }
  }
}

// Events are handled in the order they were queued, with faints checked after each, so a faint is
// recorded before the next event's abilities act. Once the budget is spent the remaining events
// are dropped without firing anything, which lets the queue run dry.
void Battle::Resolve() {
  CheckFaints();
  while (!events_.empty()) {
    const Event event = events_.front();
    events_.pop_front();
    if (event.subject >= 0 && budget_ > 0) Dispatch(event);
    CheckFaints();
  }
}

// Slots are read now, not when the event was queued. A fainted subject keeps its slot, so an owner
// in slot 3 still sees a pet fainted in slot 1 as the friend ahead if no living pet stands in 2.
bool Battle::Matches(const Ability& ability, int owner, const Event& event) const {
  const Fighter &o = fighters_[owner], &s = fighters_[event.subject];
  const EventSubject subject{owner == event.subject, o.camp == s.camp, o.camp != s.camp, o.slot, s.slot};
  return AnswersEvent(ability, event.trigger, subject, [&](uint32_t slot) {
    for (const Fighter& f : fighters_) {
      if (f.alive && f.camp == o.camp && f.slot == slot) return true;
    }
    return false;
  });
}

void Battle::Dispatch(const Event& event) {
  // The size is read on every pass, so a pet summoned while this event is handled is asked about
  // it too.
  for (size_t i = 0; i < fighters_.size(); ++i) {
    // A fainted pet's own faint ability still fires; otherwise only the living act.
    const bool own_faint = event.trigger == Trigger::Faint && static_cast<int>(i) == event.subject;
    if (!fighters_[i].alive && !own_faint) continue;
    // A copy: a summon may grow fighters_ while the abilities fire.
    const auto abilities = fighters_[i].abilities;
    for (const Ability* ability : abilities) {
      if (!ability) continue;
      if (budget_ <= 0) return;
      if (Matches(*ability, static_cast<int>(i), event)) {
        --budget_;
        Fire(static_cast<int>(i), *ability, event);
      }
    }
  }
}

std::vector<int> Battle::Targets(int owner, int32_t kind, const Event& event) {
  const Fighter& o = fighters_[owner];
  const uint32_t enemy = o.camp == 1 ? 2 : 1;
  switch (static_cast<TargetKind>(kind)) {
    case TargetKind::FrontEnemy: {
      const int f = Front(enemy);
      return f < 0 ? std::vector<int>{} : std::vector<int>{f};
    }
    case TargetKind::LastEnemy: {
      auto pool = Alive(enemy);
      return pool.empty() ? std::vector<int>{} : std::vector<int>{pool.back()};
    }
    case TargetKind::RandomEnemy: {
      auto pool = Alive(enemy);
      // Leaving early avoids a remainder by zero in Random and spends no draw.
      if (pool.empty()) return {};
      return {pool[Random(static_cast<uint32_t>(pool.size()))]};
    }
    case TargetKind::AllEnemies:
      return Alive(enemy);
    case TargetKind::WeakestEnemy: {
      auto pool = Alive(enemy);
      if (pool.empty()) return {};
      // On equal health the first in the pool wins, the one nearest the front: with 3, 2, 2 it is
      // the second pet.
      return {*std::min_element(pool.begin(), pool.end(),
                                [&](int a, int b) { return fighters_[a].pet.health < fighters_[b].pet.health; })};
    }
    case TargetKind::Damager:
      if (event.trigger == Trigger::Hurt && event.other >= 0 && fighters_[event.other].alive) return {event.other};
      return {};
    case TargetKind::Shop:
    case TargetKind::Player:
      return {};  // nothing of the shop or the player takes part in a battle
    default:
      break;
  }
  Side side;
  side.owner = owner;
  side.owner_slot = o.slot;
  side.owner_alive = o.alive;
  for (int i : Alive(o.camp)) {
    if (i != owner) side.friends.emplace_back(i, fighters_[i].slot);
  }
  const int subject = event.subject;
  if (subject >= 0 && subject != owner && fighters_[subject].camp == o.camp && fighters_[subject].alive) {
    side.subject = subject;
  }
  return FriendTargets(static_cast<TargetKind>(kind), side, rng_);
}

// Each entry is finished before the next one picks its targets, so later entries see pets summoned
// by earlier ones. A pet brought to 0 health can still be picked, since faints are checked only
// after the whole event.
void Battle::Fire(int owner, const Ability& ability, const Event& event) {
  for (size_t e = 0; e < ability.effects.size(); ++e) {
    const int32_t kind = e < ability.targets.size() ? ability.targets[e] : static_cast<int32_t>(TargetKind::Self);
    const std::vector<int> targets = Targets(owner, kind, event);
    // An entry that reaches nobody leaves no command, but the firing has already been charged to
    // the budget.
    if (targets.empty()) continue;
    CmdArgs args;
    args.from = fighters_[owner].pet.guid;
    args.targets = std::vector<std::string>{};
    for (int t : targets) args.targets->push_back(fighters_[t].pet.guid);
    args.effs = std::vector<std::vector<int32_t>>{ability.effects[e]};
    Emit("skill", WriteArgs(args));
    // Shown stats change first because the skill command is already written; hurt or summon
    // commands from Apply come after it in the replay.
    for (int t : targets) Show(owner, t, ability.effects[e]);
    for (int t : targets) Apply(owner, t, ability.effects[e]);
    Reconcile(owner);
  }
}

// Works from the raw entry and the shown stats, with a floor of 0 where StatChange has 1. An
// attack of 2 with an entry of -5 shows 0 while the real value is 1, and Reconcile then sends +1.
void Battle::Show(int owner, int target, const std::vector<int32_t>& e) {
  if (e.size() < 2) return;
  Fighter& t = fighters_[target];
  switch (static_cast<EffectKind>(e[0])) {
    case EffectKind::Attack:
    case EffectKind::TmpAtk:
      t.shown_atk = std::clamp(t.shown_atk + e[1], 0, kStatCap);
      break;
    case EffectKind::Health:
    case EffectKind::TmpHealth:
      t.shown_health = std::clamp(t.shown_health + e[1], 0, kStatCap);
      break;
    case EffectKind::Skill:
      if (static_cast<SkillId>(e[1]) == SkillId::AtkMultiply && e.size() >= 3) {
        t.shown_atk = std::min(kStatCap, t.shown_atk + fighters_[owner].shown_atk * e[2]);
      }
      break;
    default:
      break;
  }
}

// Kinds that Show ignores are written here in full: a Buff of 2 and 1 becomes an Attack entry of 2
// and a Health entry of 1, as long as neither reaches the cap.
void Battle::Reconcile(int owner) {
  for (Fighter& f : fighters_) {
    // A pet at 0 health faints next; its faint command takes it off the field.
    if (!f.alive || f.pet.health <= 0) continue;
    if (f.shown_atk == f.pet.atk && f.shown_health == f.pet.health) continue;
    CmdArgs args;
    args.from = fighters_[owner].pet.guid;
    args.targets = std::vector<std::string>{f.pet.guid};
    args.effs = std::vector<std::vector<int32_t>>{};
    if (f.shown_atk != f.pet.atk) {
      args.effs->push_back({static_cast<int32_t>(EffectKind::Attack), f.pet.atk - f.shown_atk});
    }
    if (f.shown_health != f.pet.health) {
      args.effs->push_back({static_cast<int32_t>(EffectKind::Health), f.pet.health - f.shown_health});
    }
    Emit("skill", WriteArgs(args));
    f.shown_atk = f.pet.atk;
    f.shown_health = f.pet.health;
  }
}

void Battle::Apply(int owner, int target, const std::vector<int32_t>& e) {
  const int32_t value = Arg(e, 1);
  // Summon may grow fighters_ and move its elements, so neither this reference nor `o` below may
  // be used after calling it.
  auto& t = fighters_[target];
  switch (static_cast<EffectKind>(Arg(e, 0))) {
    case EffectKind::Attack:
    case EffectKind::TmpAtk:
      if (t.alive) t.pet.atk = StatChange(t.pet.atk, value);
      break;
    case EffectKind::Health:
    case EffectKind::TmpHealth:
      if (t.alive) t.pet.health = StatChange(t.pet.health, value);
      break;
    case EffectKind::Buff:
      if (t.alive) {
        t.pet.atk = StatChange(t.pet.atk, value);
        t.pet.health = StatChange(t.pet.health, Arg(e, 2));
      }
      break;
    case EffectKind::Shield:
      // Shields do not add up: the larger count stays, and a missing or zero value gives one use.
      t.pet.shield_times = std::max(t.pet.shield_times, std::max(1, value));
      break;
    case EffectKind::Immuneinjury:
      t.pet.immune = std::max(t.pet.immune, value);
      break;
    case EffectKind::SecKill:
      // A value of 0 or less fells any living pet, a value of 5 only one with 5 health or less.
      // Going around Hit means no shield, reduction or Hurt event; CheckFaints does the rest.
      if (t.alive && (value <= 0 || t.pet.health <= value)) t.pet.health = 0;
      break;
    case EffectKind::Damage:
      Hit(target, value, owner);
      break;
    case EffectKind::Skill: {
      const Fighter& o = fighters_[owner];
      const int32_t a = Arg(e, 2), b = Arg(e, 3), c = Arg(e, 4), d = Arg(e, 5);
      switch (static_cast<SkillId>(value)) {
        case SkillId::Summon:
          Summon(owner, target, static_cast<uint32_t>(a), static_cast<uint32_t>(std::max(1, b)), c, d);
          break;
        case SkillId::SummonCopy:
          Summon(owner, target, o.pet.kind, 1, a, b);
          break;
        case SkillId::SummonOfTier: {
          std::vector<uint32_t> pool;
          // The map is walked in id order, so the same seed picks the same pet.
          for (const auto& [id, k] : data_.pets) {
            if (k.tier == a && !k.summoned_only) pool.push_back(id);
          }
          if (!pool.empty()) Summon(owner, target, pool[Random(static_cast<uint32_t>(pool.size()))], 1, b, c);
          break;
        }
        case SkillId::Reborn:
          if (!t.alive && !t.reborn_used) Revive(target, a, b, t.slot);
          break;
        case SkillId::BringBackFirst: {
          const int first = first_fainted_[o.camp];
          // Unlike Reborn this does not look at reborn_used, so the same pet can return again
          // after another faint. It comes back at level 1, hence the new ability lookup.
          if (first >= 0 && !fighters_[first].alive) {
            fighters_[first].pet.level = 1;
            fighters_[first].pet.exp = 0;
            LookUpAbilities(fighters_[first]);
            Revive(first, a, b, fighters_[target].slot);
          }
          break;
        }
        case SkillId::AtkMultiply:
          if (t.alive) t.pet.atk = std::min(kStatCap, t.pet.atk + o.pet.atk * std::max(0, a));
          break;
        case SkillId::PercentHit:
          // Integer division rounds down, with 1 as the least: attack 7 at 50 percent hits for 3,
          // attack 1 for 1.
          Hit(target, std::max(1, o.pet.atk * a / 100), owner);
          break;
        case SkillId::Execute:
          if (t.alive) t.pet.health = 0;
          break;
        case SkillId::Splash: {
          const uint32_t slot = t.slot, camp = t.camp;
          int behind = -1;
          for (size_t i = 0; i < fighters_.size(); ++i) {
            const Fighter& f = fighters_[i];
            // The pet behind need not be in the next slot: with the target in 2 and living pets in
            // 4 and 5, the one in 4 is hit.
            if (f.alive && f.camp == camp && f.slot > slot && (behind < 0 || f.slot < fighters_[behind].slot)) {
              behind = static_cast<int>(i);
            }
          }
          Hit(target, a, owner);
          if (behind >= 0) Hit(behind, a, owner);
          break;
        }
        case SkillId::PiercingDamage:
          Hit(target, a, owner, true);
          break;
        case SkillId::OneHitShield:
          if (t.pet.shield_times <= 0) t.pet.shield_times = 1;
          break;
        case SkillId::Weaken:
          if (t.alive) t.pet.atk = StatChange(t.pet.atk, -a);
          break;
        default:
          break;  // the recruit phase's skills do nothing in a battle
      }
      break;
    }
    case EffectKind::Coin:
    case EffectKind::Shop:
    case EffectKind::Experience:
      break;
  }
}

// Searches only towards the back, never ahead of `from`. Slots start at 1, which leaves 0 free to
// mean that none was found.
uint32_t Battle::FreeSlot(uint32_t camp, uint32_t from) const {
  bool used[kArmySlots + 2] = {};
  for (const Fighter& f : fighters_) {
    if (f.alive && f.camp == camp) used[f.slot] = true;
  }
  for (uint32_t s = std::max<uint32_t>(1, from); s <= kArmySlots; ++s) {
    if (!used[s]) return s;
  }
  return 0;
}

// `place` is a fighter's index, not a slot. An unknown kind or a lack of room ends the call before
// anything is recorded or numbered.
void Battle::Summon(int owner, int place, uint32_t kind, uint32_t level, int32_t atk, int32_t health) {
  const PetKind* pet_kind = data_.Pet(kind);
  if (!pet_kind) return;
  const uint32_t camp = fighters_[owner].camp;
  // The slot of the target if it is free (a fainted source), else the nearest free one behind.
  const uint32_t slot = FreeSlot(camp, fighters_[place].slot);
  if (!slot) return;
  Fighter f;
  f.pet.guid = summon_prefix_ + std::to_string(++summons_);
  f.pet.kind = kind;
  f.pet.name = pet_kind->name;
  f.pet.level = std::min(level, kMaxLevel);
  // A stat of 0 or less means the kind's own value from the tables.
  f.pet.atk = std::clamp(atk > 0 ? atk : pet_kind->atk, 1, kStatCap);
  f.pet.health = std::clamp(health > 0 ? health : pet_kind->health, 1, kStatCap);
  f.camp = camp;
  f.slot = slot;
  f.shown_atk = f.pet.atk;
  f.shown_health = f.pet.health;
  LookUpAbilities(f);
  fighters_.push_back(f);
  CmdArgs args;
  args.from = fighters_[owner].pet.guid;
  // Taken after push_back, which may have moved the elements.
  args.pet = &fighters_.back().pet;
  args.pet_slot = slot;
  args.pet_camp = camp;
  Emit("summon", WriteArgs(args));
  events_.push_back({Trigger::Summoned, static_cast<int>(fighters_.size() - 1)});
}

// Reuses the fighter's entry, so its index and guid stay the same, and queues no Summoned event.
// Without a free slot from near_slot on, the pet stays down.
void Battle::Revive(int target, int32_t atk, int32_t health, uint32_t near_slot) {
  Fighter& t = fighters_[target];
  if (t.alive) return;
  const uint32_t slot = FreeSlot(t.camp, near_slot);
  if (!slot) return;
  t.alive = true;
  t.reborn_used = true;
  t.slot = slot;
  // Unlike in Summon, 0 does not fall back on the kind's stats here; it becomes 1.
  t.pet.atk = std::clamp(atk, 1, kStatCap);
  t.pet.health = std::clamp(health, 1, kStatCap);
  t.pet.shield_times = 0;
  t.shown_atk = t.pet.atk;
  t.shown_health = t.pet.health;
  CmdArgs args;
  args.pet = &t.pet;
  args.pet_slot = slot;
  args.pet_camp = t.camp;
  args.slot = static_cast<int32_t>(slot);
  Emit("reborn", WriteArgs(args));
}

}  // namespace pawarena::server::game
