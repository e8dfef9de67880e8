/*
 * Turns the events of a commander's turn into coloured texts for the affected owner and for the
 * daily journal. A typical report first counts the outcome for the acting user and the owner, then
 * copies the names it needs, announces each step as a status line, and delivers the message before
 * writing the journal. DeliverMessage picks one player or the members of a corporation by the sign
 * of the owner code. The corporation path reloads run.user, so callers must have stored their
 * changes to it before they report. Time stamps are cached in run.stamps and shared by the texts.
 */
#include "engine/reports.h"

#include <algorithm>
#include <array>

#include "console/text.h"
#include "empire/colour_codes.h"
#include "engine/record_index.h"
#include "gamedb/owner_code.h"
#include "gamedb/tables.h"

namespace engine {

using gamedb::Planet;
using gamedb::User;

// The returned reference stays valid for the rest of the run, because the strings live in a static
// table. Numbers outside the table are clamped to its ends: -1 gives code 0 and 300 gives code
// 255.
const std::string& ColourCode(int n) {
  // The codes are made once: the reports use them by the ten thousand a
  // night.
  static const std::array<std::string, 256> codes = [] {
    std::array<std::string, 256> made;
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = empire::TildeColour(static_cast<int>(k), 0);
    return made;
  }();
  return codes[static_cast<std::size_t>(std::clamp(n, 0, 255))];
}
std::string CountText(std::int64_t n) { return console::IntText(n); }
// Amounts that can grow large, such as damage and shields, go through here to have their digits
// grouped; sector numbers and small counts use the plain form.
std::string AmountText(std::int64_t n) { return console::GroupedNumberText(CountText(n)); }

namespace {

// The pieces of the texts.
const std::string& C(int n) { return ColourCode(n); }
const std::string& Blink() { return ColourCode(140); }
// Returns a copy, not a view. Delivery to a corporation rereads run.user, so if a caller passes
// run.user as the commander, a view taken before delivery could show other bytes by the time the
// journal is written.
std::string NameOf(const User& u) { return console::TrimRight(u.View(User::name)); }
std::string NameOf(const Planet& p) { return console::TrimRight(p.View(Planet::name)); }
std::string SectorText(std::int32_t s) { return console::IntText(s); }
std::string ClassText(int k) { return console::Concat(empire::ShipClassColour(k), gamedb::ShipClassName(k)); }
// The class name without trailing blanks, for texts where something follows it directly. Like
// ClassText it brings its own colour, so callers put no colour code before it.
std::string ClassTrimmed(int k) { return console::Concat(empire::ShipClassColour(k), gamedb::ShipClassNameTrimmed(k)); }
// The time is read afresh at each use; the texts made of it are made again
// only when it (or the date) reads differently from the last use.
const Run::Stamps& Stamps(Run& run) {
  // Both are compared, since the same time can come round on another date. An empty atTimeOnDate
  // marks stamps that were never made.
  std::string time = run.TimeText(), date = run.DateText();
  Run::Stamps& s = run.stamps;
  if (s.atTimeOnDate.empty() || time != s.time || date != s.date) {
    console::ConcatInto(s.atTimeOnDate, C(2), " at ", C(14), time, C(2), " on ", C(14), date);
    // This text starts with the bare time, with no colour in front, so its users write C(14)
    // before it.
    console::ConcatInto(s.timeOnDate, time, C(2), " on ", C(14), date);
    // Moved only now, after both texts have been built from the local strings.
    s.time = std::move(time);
    s.date = std::move(date);
  }
  return s;
}
// The reference points into run.stamps and its text changes when the clock does, so it is meant to
// be used up within the expression that asks for it.
const std::string& Stamp(Run& run) { return Stamps(run).atTimeOnDate; }
// {Time} {C 2} " on " {C 14} {Date}, the ending of the texts without " at ".
const std::string& TimeOnDate(Run& run) { return Stamps(run).timeOnDate; }

void Say(Run& run, std::string_view line) { run.StatusOf(console::Green(), line); }

// Colour codes count towards the length limit like the visible characters, and a longer text loses
// its end. A shorter one passes unchanged.
void Journal(Run& run, std::string_view text) { run.files.AppendJournal(text.substr(0, kPlayerTextLength)); }

}  // namespace

// --- delivery -----------------------------------------------------------------

void SendMessageToPlayer(Run& run, std::int16_t sender, std::int16_t recipient, std::string_view text) {
  using gamedb::Message;
  // run.message is one shared record, so each of the five fields is set again for every message
  // and nothing of the previous one remains in them. The text is cut to the same length as a
  // journal line.
  run.message.Set(Message::text, text.substr(0, kPlayerTextLength));
  run.message.Set(Message::to, recipient);
  run.message.Set(Message::from, sender);
  // The clock is read for each message, so the members of one corporation can get slightly
  // different times for the same event.
  run.message.Set(Message::timeText, run.TimeText());
  run.message.Set(Message::dateText, run.DateText());
  run.files.StoreMessage(run.message);
}

// Both paths visit users in ascending record order, so the messages are stored in the same order
// with or without the index.
void SendMessageToMembers(Run& run, std::int16_t sender, std::int16_t owner, std::string_view text) {
  if (run.index != nullptr) {
    // The members as the scan below finds them: owner is the code of
    // corporation -10 - owner when that is a corporation number (a byte).
    const int corp = -10 - owner;
    // Owner -13 gives corporation 3. Owner 0 gives -10 and owner -5 gives -5, which are no
    // corporations, so nobody is written to.
    if (corp < 0 || corp > 255) return;
    // Storing a message writes no user record, so the list stays as it is.
    for (std::int16_t i : run.index->UsersInCorp(corp)) SendMessageToPlayer(run, sender, i, text);
    return;
  }
  const std::int16_t users = run.files.config().Get(gamedb::GameConfig::userCount);
  // The counter is wider than the count: a 16-bit one could not step past 32767 to end the loop.
  for (std::int32_t i = 1; i <= users; ++i) {
    if (gamedb::CorpOwnerCode(run.files.ReadUserField(i, User::corpNumber)) == owner)
      SendMessageToPlayer(run, sender, static_cast<std::int16_t>(i), text);
  }
}

// Afterwards run.user holds the acting user's record as it stands in the file, even when no member
// was found. Changes made to run.user but not yet stored are overwritten here.
void SendMessageToCorporation(Run& run, std::int16_t actingUser, std::int16_t sender, std::int16_t owner,
                              std::string_view text) {
  SendMessageToMembers(run, sender, owner, text);
  run.files.ReadUser(actingUser, run.user);
}

// A positive owner is a user record number and gets a single message. Zero and negative owners
// take the corporation path, which also reloads run.user; for 0 that reload is the only effect, as
// no corporation matches.
void DeliverMessage(Run& run, std::int16_t actingUser, std::int16_t sender, std::int16_t owner, std::string_view text) {
  if (owner > 0)
    SendMessageToPlayer(run, sender, owner, text);
  else
    SendMessageToCorporation(run, actingUser, sender, owner, text);
}

// --- the reports ----------------------------------------------------------------

void JournalSelfDestruct(Run& run, const User& commander) {
  // There is no owner to inform and no outcome to count, so the journal is the only record of the
  // event.
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Writing Self Destruct Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), " self-destructed at ", C(14), TimeOnDate(run)));
}

// The owner is a parameter and the planet is used only for its name. The caller can therefore have
// changed the planet's owner already, but the name must still be in place.
void ReportPlanetDestroyed(Run& run, std::int16_t actingUser, std::int16_t owner, const Planet& planet,
                           const User& commander) {
  run.CountOutcome(actingUser, owner, &empire::OwnerOutcome::planetsDestroyed, 1);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Message to PREVIOUS Planet Owner... ");
  DeliverMessage(run, actingUser, 0, owner,
                 console::Concat(C(11), name, Blink(), " DESTROYED ", C(2), " the planet ", C(5), planetName, C(2),
                                 " with an ", C(12), "atomic detonator ", C(2), "at ", C(14), TimeOnDate(run)));
  Say(run, "      \xAF Writing Planet Destroyed Message to Daily Journal... ");
  // The journal leaves out the weapon and the time, which only the owner's message gives.
  Journal(run, console::Concat(C(11), name, Blink(), " DESTROYED ", C(2), " the planet ", C(5), planetName));
}

void ReportPlanetCaptured(Run& run, std::int16_t actingUser, std::int16_t previousOwner, const Planet& planet,
                          const User& commander) {
  run.CountOutcome(actingUser, previousOwner, &empire::OwnerOutcome::planetsTaken, 1);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  // The text is built anew for each use instead of being kept, so the journal carries the time at
  // which it is written, even if the clock has moved on during delivery to many members.
  const auto text = [&] {
    return console::Concat(C(11), name, Blink(), " CAPTURED ", C(2), " the planet ", C(5), planetName, Stamp(run));
  };
  Say(run, "      \xAF Sending Message to PREVIOUS Planet Owner... ");
  DeliverMessage(run, actingUser, 0, previousOwner, text());
  Say(run, "      \xAF Writing Message to Daily Journal... ");
  Journal(run, text());
}

// The port has no owner to inform, so no message is sent and no outcome counted. Stamp brings its
// own colour and " at ", which is why nothing separates it from the sector number.
void JournalPortDestroyed(Run& run, std::int32_t sector, const User& commander) {
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Writing Port Destroyed Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, Blink(), " DESTROYED", C(2), " the Star Port in sector ", C(14),
                               SectorText(sector), Stamp(run)));
}

// Unlike its neighbours this one prints no status line, and the entry names no sector, so readers
// learn who fired but not where.
void JournalPhotonLaunched(Run& run, const User& commander) {
  Journal(run, console::Concat(C(11), NameOf(commander), C(2), " launched a Photon Missle somewhere at ", C(14),
                               TimeOnDate(run)));
}

// The ship's class is passed in because the user record is used only for the name. The caller can
// so name the lost ship even after its record has changed.
void JournalHazardDestroyedShip(Run& run, const User& commander, int shipClass) {
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Writing Ship Destroyed Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), "'s ", ClassText(shipClass), C(2), " was ", Blink(), "destroyed",
                               C(2), " by collision with a Navigational Hazzard!"));
}

// The text tells the limpet's owner where the mine went off but not whose ship it was on. Nothing
// is counted or put in the journal.
void ReportLimpetActivated(Run& run, std::int16_t actingUser, std::int16_t limpetOwner, std::int32_t sector) {
  Say(run, "        \xAF Sending Message to Limpet Owner... ");
  DeliverMessage(run, actingUser, -3, limpetOwner,
                 console::Concat(C(2), "Limpet mine activated in ", C(14), SectorText(sector), Stamp(run)));
}

void ReportMinesDisrupted(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t minesDisrupted,
                          std::int32_t sector, const User& commander) {
  // The same number goes into the tally and the text. Zero is not filtered out, so a caller with
  // nothing disrupted should not call.
  run.CountOutcome(actingUser, mineOwner, &empire::OwnerOutcome::minesLost, minesDisrupted);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Mines Disrupted Message to Mine Owner... ");
  DeliverMessage(run, actingUser, 0, mineOwner,
                 console::Concat(C(11), name, C(12), " disrupted ", C(14), CountText(minesDisrupted), C(2),
                                 " of your mines in sector ", C(14), SectorText(sector)));
}

// The damage is counted under damageDealt, from the mine owner's side: the commander is the one
// hit. Only the owner hears of it; the journal is left alone.
void ReportMineDamage(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t sector,
                      std::int32_t damage, const User& commander, int shipClass) {
  run.CountOutcome(actingUser, mineOwner, &empire::OwnerOutcome::damageDealt, damage);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Damage Message to Mine Owner... ");
  DeliverMessage(run, actingUser, 0, mineOwner,
                 console::Concat(C(2), "Your mines in sector ", C(14), SectorText(sector), C(2), " did ", C(12),
                                 AmountText(damage), C(2), " points damage to ", C(11), name, C(2), "'s ",
                                 ClassText(shipClass), Stamp(run)));
}

// Follows the damage report when the ship does not survive, and counts one ship for the mine owner
// without adding damage. The damage has to be reported by its own call.
void ReportShipDestroyedByMines(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t sector,
                                const User& commander, int shipClass) {
  run.CountOutcome(actingUser, mineOwner, &empire::OwnerOutcome::commanderShipsDestroyed, 1);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Ship Destroyed Message to Mine Owner... ");
  DeliverMessage(run, actingUser, 0, mineOwner,
                 console::Concat(C(2), "Your mines in sector ", C(14), SectorText(sector), Blink(), " DESTROYED ",
                                 C(11), name, C(2), "'s ", ClassText(shipClass), Stamp(run)));
  Say(run, "      \xAF Writing Ship Destroyed Message to Daily Journal... ");
  // The public entry says only "some mines": sector and mine owner stay out of the journal and are
  // known from the owner's message alone.
  Journal(run, console::Concat(C(11), name, C(2), "'s ", ClassText(shipClass), C(2), " was ", Blink(), "DESTROYED",
                               C(2), " by some mines at ", C(14), TimeOnDate(run)));
}

// sectorLevel only chooses the word in the brackets. With damage 500 and sectorLevel true the
// message reads, colours aside, "blasted NAME for 500 points(sect) at" and the time; with false it
// reads "points(atmos)".
void ReportQuasarBlast(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const Planet& planet,
                       const User& commander, std::int32_t damage, bool sectorLevel) {
  run.CountOutcome(actingUser, planetOwner, &empire::OwnerOutcome::damageDealt, damage);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Quasar Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(2), "Quasar Cannon on planet ", C(5), planetName, C(12), " blasted ", C(11), name,
                                 C(2), " for ", C(12), AmountText(damage), C(2), " points(",
                                 (sectorLevel ? "sect" : "atmos"), ") at ", C(14), TimeOnDate(run)));
  Say(run, "      \xAF Writing Quasar Message to Daily Journal... ");
  // The journal names the victim but neither the planet nor the damage, so other players cannot
  // tell from it where the cannon stands.
  Journal(run, console::Concat(C(11), name, C(2), " was blasted by a Quasar Cannon!"));
}

// Here the planet and its owner's success go into the message, while the journal again mentions
// just a Quasar Cannon and the lost ship.
void ReportShipDestroyedByQuasar(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const Planet& planet,
                                 const User& commander, int shipClass) {
  run.CountOutcome(actingUser, planetOwner, &empire::OwnerOutcome::commanderShipsDestroyed, 1);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Ship Destroyed Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(2), "Quasar Cannon on planet ", C(5), planetName, Blink(), " DESTROYED ", C(11),
                                 name, C(2), "'s ", ClassText(shipClass), Stamp(run)));
  Say(run, "      \xAF Writing Ship Destroyed Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), "'s ", ClassText(shipClass), C(2), " was ", Blink(), "DESTROYED",
                               C(2), " by a Quasar Cannon!"));
}

// The counterpart of the mine damage report for fighters standing in a sector, with sender code -2
// in the message. It too writes nothing to the journal.
void ReportFighterDamage(Run& run, std::int16_t actingUser, std::int16_t fighterOwner, std::int32_t sector,
                         std::int32_t damage, const User& commander, int shipClass) {
  run.CountOutcome(actingUser, fighterOwner, &empire::OwnerOutcome::damageDealt, damage);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Fighter Attack Message to Fighter Owner... ");
  DeliverMessage(run, actingUser, -2, fighterOwner,
                 console::Concat(C(2), "Your fighters in sector ", C(14), SectorText(sector), C(2), " did ", C(12),
                                 AmountText(damage), C(2), " points damage to ", C(11), name, C(2), "'s ",
                                 ClassText(shipClass), Stamp(run)));
}

// The message carries no time in its text; the date and time fields set on storing still record
// it. There is no journal entry, unlike the loss of a ship to mines.
void ReportShipDestroyedByFighters(Run& run, std::int16_t actingUser, std::int16_t fighterOwner, std::int32_t sector,
                                   const User& commander, int shipClass) {
  run.CountOutcome(actingUser, fighterOwner, &empire::OwnerOutcome::commanderShipsDestroyed, 1);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Ship Destroyed Message to Fighter Owner... ");
  DeliverMessage(run, actingUser, -3, fighterOwner,
                 console::Concat(C(2), "Your fighters in sector ", C(14), SectorText(sector), Blink(), " DESTROYED ",
                                 C(11), name, C(2), "'s ", ClassText(shipClass)));
}

// fightersLost is shared with the report for fighters on planets, so the tally adds up both kinds
// and only the texts tell them apart.
void ReportFightersDestroyed(Run& run, std::int16_t actingUser, std::int16_t fighterOwner, const User& commander,
                             std::int32_t fightersDestroyed) {
  run.CountOutcome(actingUser, fighterOwner, &empire::OwnerOutcome::fightersLost, fightersDestroyed);
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Sending Fighters Destroyed Message to Fighter Owner... ");
  DeliverMessage(run, actingUser, -2, fighterOwner,
                 console::Concat(C(11), name, Blink(), " DESTROYED ", C(14), CountText(fightersDestroyed), C(2),
                                 " of your fighters at ", C(14), TimeOnDate(run)));
}

// The entry names the attacker and the time but not the target, and nothing is counted. The result
// of the fight is reported separately.
void JournalShipAttack(Run& run, const User& commander) {
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Writing Ship Attack Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), " attacked someone in the Federation at ", C(14), TimeOnDate(run)));
}

// target is a name that may carry padding, so its end is trimmed here before it closes the line.
void JournalRadiationDamage(Run& run, const User& commander, std::string_view target) {
  const std::string name = NameOf(commander);
  Say(run, "      \xAF Writing Radiation Damage Message to Daily Journal... ");
  Journal(run,
          console::Concat(C(11), name, C(2), " took radiation damage attacking ", C(11), console::TrimRight(target)));
}

// The owner's name comes as text, because shipOwner may be the code of a corporation, which has no
// single user record to read it from. It is used in the journal only; the message says "your".
void ReportShipDestroyed(Run& run, std::int16_t actingUser, std::int16_t shipOwner, const User& commander,
                         std::string_view ownerName, int shipClass) {
  run.CountOutcome(actingUser, shipOwner, &empire::OwnerOutcome::shipsLost, 1);
  // Both names are copied before delivery, as ownerName is only a view and its source may be
  // reread while the members are written to.
  const std::string name = NameOf(commander), owner = console::TrimRight(ownerName);
  Say(run, "      \xAF Sending Destroyed Ship Message to Ship Owner... ");
  DeliverMessage(
      run, actingUser, 0, shipOwner,
      console::Concat(C(11), name, Blink(), " DESTROYED", C(2), " your ", ClassTrimmed(shipClass), Stamp(run)));
  Say(run, "      \xAF Writing Destroyed Ship Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, Blink(), " DESTROYED ", C(11), owner, C(2), "'s ", ClassTrimmed(shipClass),
                               Stamp(run)));
}

// The reverse of ReportShipDestroyed: the commander attacked and lost his own ship, so the gain is
// counted for shipOwner under commanderShipsDestroyed. attackerClass belongs to the commander and
// defenderClass to the owner; swapped, both texts would still read well but be wrong.
void ReportAttackerDestroyed(Run& run, std::int16_t actingUser, std::int16_t shipOwner, const User& commander,
                             std::string_view ownerName, int attackerClass, int defenderClass) {
  run.CountOutcome(actingUser, shipOwner, &empire::OwnerOutcome::commanderShipsDestroyed, 1);
  const std::string name = NameOf(commander), owner = console::TrimRight(ownerName);
  Say(run, "      \xAF Sending Ship Destroyed Message to Ship Owner... ");
  DeliverMessage(run, actingUser, 0, shipOwner,
                 console::Concat(C(11), name, C(2), "'s ", ClassTrimmed(attackerClass), C(2), " was ", Blink(),
                                 "DESTROYED", C(2), " while attacking your ", ClassTrimmed(defenderClass), Stamp(run)));
  Say(run, "      \xAF Writing Ship Destroyed Message to Daily Journal... ");
  Journal(run,
          console::Concat(C(11), name, C(2), "'s ", ClassTrimmed(attackerClass), C(2), " was ", Blink(), "DESTROYED",
                          C(2), " while attacking ", C(11), owner, C(2), "'s ", ClassTrimmed(defenderClass)));
}

// An invasion in itself counts no outcome; a capture is counted by ReportPlanetCaptured. The
// message and the journal share their wording, but only the message has the time.
void ReportPlanetInvaded(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const User& commander,
                         const Planet& planet) {
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Planet Attack Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(11), name, Blink(), " invaded ", C(5), planetName, Stamp(run)));
  Say(run, "      \xAF Writing Planet Attack Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, Blink(), " invaded ", C(5), planetName));
}

// Only the journal hears of the failed attempt here. The planet's owner gets no message from this
// call.
void JournalInvasionRetreat(Run& run, const User& commander, const Planet& planet) {
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Writing Retreat Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), " was defeated invading ", C(5), planetName));
}

// The number of shields is both tallied and shown with grouped digits. The journal gets nothing,
// so shield losses remain between the attacker and the owner.
void ReportShieldsDestroyed(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const User& commander,
                            const Planet& planet, std::int32_t shieldsDestroyed) {
  run.CountOutcome(actingUser, planetOwner, &empire::OwnerOutcome::shieldsLost, shieldsDestroyed);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Planetary Shields Destroyed Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(11), name, Blink(), " DESTROYED ", C(14), AmountText(shieldsDestroyed), C(2),
                                 " shields on ", C(5), planetName, Stamp(run)));
}

// Grouped digits are used here, while the report for fighters in a sector prints the plain count.
// The tally receives the number itself in both cases.
void ReportPlanetFightersDestroyed(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const User& commander,
                                   const Planet& planet, std::int32_t fightersDestroyed) {
  run.CountOutcome(actingUser, planetOwner, &empire::OwnerOutcome::fightersLost, fightersDestroyed);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Fighters Destroyed Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(11), name, Blink(), " DESTROYED ", C(14), AmountText(fightersDestroyed), C(2),
                                 " of your fighters on planet ", C(5), planetName, Stamp(run)));
}

// The planet's owner is told which planet won the fight and when. The journal says only "some
// fighters", giving away neither planet nor owner.
void ReportShipDestroyedByPlanetFighters(Run& run, std::int16_t actingUser, std::int16_t planetOwner,
                                         const User& commander, const Planet& planet, int shipClass) {
  run.CountOutcome(actingUser, planetOwner, &empire::OwnerOutcome::commanderShipsDestroyed, 1);
  const std::string name = NameOf(commander), planetName = NameOf(planet);
  Say(run, "      \xAF Sending Ship Destroyed Message to Planet Owner... ");
  DeliverMessage(run, actingUser, 0, planetOwner,
                 console::Concat(C(2), "Your fighters on ", C(5), planetName, Blink(), " DESTROYED ", C(11), name, C(2),
                                 "'s ", ClassTrimmed(shipClass), Stamp(run)));
  Say(run, "      \xAF Writing Ship Destroyed Message to Daily Journal... ");
  Journal(run, console::Concat(C(11), name, C(2), "'s ", ClassTrimmed(shipClass), C(2), " was ", Blink(), "DESTROYED",
                               C(2), " by some fighters!"));
}

}  // namespace engine
