// The outcome reports: each prints its status line(s), composes the texts
// players read (with the game's tilde colour codes and stamps) and hands
// them to TWSMF.DAT (messages) and TWOPENG.DAT (the daily journal).
//
// Recipients come from the owner code of the item concerned: above 0 one
// player; otherwise every user whose corporation's code (-10 - corpNumber)
// equals it, after which the acting commander's record is read again into
// run.user (see run.h). Owner 0 reaches no one. Texts are cut after their
// 160th character. The time and date stamps are read afresh at each use.
//
// Message sender codes are never players: 0, or -2 and -3 for the reports of
// sector fighters and limpets, written as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run.h"
#include "gamedb/records.h"

namespace engine {

inline constexpr std::size_t kPlayerTextLength = 160;

// --- delivery -----------------------------------------------------------------

// Fills run.message (text cut to 160 characters, recipient, sender, stamps)
// and stores it in the first free slot of TWSMF.DAT.
void SendMessageToPlayer(Run& run, std::int16_t sender, std::int16_t recipient, std::string_view text);
// One message for every user 1..userCount of the corporation `owner` codes;
// run.user is left alone.
void SendMessageToMembers(Run& run, std::int16_t sender, std::int16_t owner, std::string_view text);
// SendMessageToMembers, then run.user := user record actingUser.
void SendMessageToCorporation(Run& run, std::int16_t actingUser, std::int16_t sender, std::int16_t owner,
                              std::string_view text);
// The player for an owner above 0, the corporation otherwise.
void DeliverMessage(Run& run, std::int16_t actingUser, std::int16_t sender, std::int16_t owner, std::string_view text);

// --- the reports ----------------------------------------------------------------
// commander: the acting commander's user record (its name is used); ship
// classes are 0..19 (others show no colour and no name).

void JournalSelfDestruct(Run& run, const gamedb::User& commander);
void ReportPlanetDestroyed(Run& run, std::int16_t actingUser, std::int16_t owner, const gamedb::Planet& planet,
                           const gamedb::User& commander);
void ReportPlanetCaptured(Run& run, std::int16_t actingUser, std::int16_t previousOwner, const gamedb::Planet& planet,
                          const gamedb::User& commander);
void JournalPortDestroyed(Run& run, std::int32_t sector, const gamedb::User& commander);
void JournalPhotonLaunched(Run& run, const gamedb::User& commander);
void JournalHazardDestroyedShip(Run& run, const gamedb::User& commander, int shipClass);
void ReportLimpetActivated(Run& run, std::int16_t actingUser, std::int16_t limpetOwner, std::int32_t sector);
void ReportMinesDisrupted(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t minesDisrupted,
                          std::int32_t sector, const gamedb::User& commander);
void ReportMineDamage(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t sector,
                      std::int32_t damage, const gamedb::User& commander, int shipClass);
void ReportShipDestroyedByMines(Run& run, std::int16_t actingUser, std::int16_t mineOwner, std::int32_t sector,
                                const gamedb::User& commander, int shipClass);
void ReportQuasarBlast(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const gamedb::Planet& planet,
                       const gamedb::User& commander, std::int32_t damage, bool sectorLevel);
void ReportShipDestroyedByQuasar(Run& run, std::int16_t actingUser, std::int16_t planetOwner,
                                 const gamedb::Planet& planet, const gamedb::User& commander, int shipClass);
void ReportFighterDamage(Run& run, std::int16_t actingUser, std::int16_t fighterOwner, std::int32_t sector,
                         std::int32_t damage, const gamedb::User& commander, int shipClass);
void ReportShipDestroyedByFighters(Run& run, std::int16_t actingUser, std::int16_t fighterOwner, std::int32_t sector,
                                   const gamedb::User& commander, int shipClass);
void ReportFightersDestroyed(Run& run, std::int16_t actingUser, std::int16_t fighterOwner,
                             const gamedb::User& commander, std::int32_t fightersDestroyed);
void JournalShipAttack(Run& run, const gamedb::User& commander);
void JournalRadiationDamage(Run& run, const gamedb::User& commander, std::string_view target);
void ReportShipDestroyed(Run& run, std::int16_t actingUser, std::int16_t shipOwner, const gamedb::User& commander,
                         std::string_view ownerName, int shipClass);
// attackerClass: the commander's ship; defenderClass: the ship it attacked.
void ReportAttackerDestroyed(Run& run, std::int16_t actingUser, std::int16_t shipOwner, const gamedb::User& commander,
                             std::string_view ownerName, int attackerClass, int defenderClass);
void ReportPlanetInvaded(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const gamedb::User& commander,
                         const gamedb::Planet& planet);
void JournalInvasionRetreat(Run& run, const gamedb::User& commander, const gamedb::Planet& planet);
void ReportShieldsDestroyed(Run& run, std::int16_t actingUser, std::int16_t planetOwner, const gamedb::User& commander,
                            const gamedb::Planet& planet, std::int32_t shieldsDestroyed);
void ReportPlanetFightersDestroyed(Run& run, std::int16_t actingUser, std::int16_t planetOwner,
                                   const gamedb::User& commander, const gamedb::Planet& planet,
                                   std::int32_t fightersDestroyed);
void ReportShipDestroyedByPlanetFighters(Run& run, std::int16_t actingUser, std::int16_t planetOwner,
                                         const gamedb::User& commander, const gamedb::Planet& planet, int shipClass);

// --- text pieces (shared with the upkeep's journal entry) -----------------------

// TildeColour(n, 0), n in 0..255 (the texts' colour numbers; another n is
// held to that range).
const std::string& ColourCode(int n);
// A count in decimal ("1500"), an amount with grouped digits ("1,234,567").
std::string CountText(std::int64_t n);
std::string AmountText(std::int64_t n);

}  // namespace engine
