// The host game's nine record files, one field table each. Offsets and
// widths are the game's; the unnamed fields are the ones this system writes
// with fixed values when it creates or clears a record, named by offset.
//
//   TWCFIG.DAT  354 bytes, one record     TWSHIP.DAT  156 bytes, ship n
//   TWSECT.DAT  128 bytes, sector n       TWUSER.DAT 1426 bytes, user n
//   TWPORT.DAT  120 bytes, port n         TWCORP.DAT  110 bytes, corporation n
//   TWPLAN.DAT  172 bytes, planet n       TWSMF.DAT   186 bytes, messages
//   TWOPENG.DAT 182 bytes, the journal (the game's daily log), appended
//
// Record 0 of every file is not an item; items are numbered from 1.
#pragma once

#include <array>

#include "record.h"

namespace gamedb {

struct GameConfig : Record<354> {
  static constexpr I16Field startDay{"startDay", 61};
  static constexpr U16Field sectorCount{"sectorCount", 124};
  static constexpr I16Field userCount{"userCount", 127};
  static constexpr I16Field shipCount{"shipCount", 129};
  static constexpr I16Field portCount{"portCount", 131};
  static constexpr I16Field planetCount{"planetCount", 133};
  static constexpr I16Field turnsPerDay{"turnsPerDay", 136};
  static constexpr I16Field currentDay{"currentDay", 148};
  static constexpr U8Field maxPlanetsPerSector{"maxPlanetsPerSector", 161};
  static constexpr U8Field maxCorpMembers{"maxCorpMembers", 162};
  static constexpr I16Field specialPortSectors{"specialPortSectors", 201, 3};
  static constexpr I16Field deathDelay{"deathDelay", 308};
  static constexpr std::array kFields{
      startDay.info(),    sectorCount.info(),         userCount.info(),      shipCount.info(),
      portCount.info(),   planetCount.info(),         turnsPerDay.info(),    currentDay.info(),
      maxPlanetsPerSector.info(), maxCorpMembers.info(), specialPortSectors.info(), deathDelay.info()};
};

struct Sector : Record<128> {
  static constexpr StringField regionName{"regionName", 0, 41};
  static constexpr StringField beacon{"beacon", 42, 41};
  static constexpr I16Field warps{"warps", 84, 6};
  static constexpr I16Field portNumber{"portNumber", 96};
  static constexpr U8Field navHazard{"navHazard", 98};
  static constexpr I32Field fighters{"fighters", 99};
  static constexpr I16Field fighterOwner{"fighterOwner", 103};
  static constexpr U8Field armids{"armids", 105};
  static constexpr U8Field limpets{"limpets", 106};
  static constexpr I16Field mineOwner{"mineOwner", 113};
  static constexpr U8Field fighterMode{"fighterMode", 115};
  static constexpr I16Field words116{"words116", 116, 3};
  static constexpr std::array kFields{
      regionName.info(), beacon.info(),  warps.info(),     portNumber.info(),
      navHazard.info(),  fighters.info(), fighterOwner.info(), armids.info(),
      limpets.info(),    mineOwner.info(), fighterMode.info(), words116.info()};
};

struct Port : Record<120> {
  static constexpr StringField portName{"portName", 0, 104};
  static constexpr U8Field portActive{"portActive", 105};
  static constexpr std::array kFields{portName.info(), portActive.info()};
};

struct Planet : Record<172> {
  static constexpr StringField name{"name", 0, 41};
  static constexpr StringField creatorName{"creatorName", 42, 41};
  static constexpr I16Field createdDay{"createdDay", 84};
  static constexpr I16Field day86{"day86", 86};
  static constexpr I32Field colonists{"colonists", 88, 3};
  static constexpr I32Field fuelOre{"fuelOre", 100};
  static constexpr I32Field organics{"organics", 104};
  static constexpr I32Field equipment{"equipment", 108};
  static constexpr U8Field militaryReaction{"militaryReaction", 112};
  static constexpr U8Field atmosphereCannon{"atmosphereCannon", 113};
  static constexpr U8Field sectorCannon{"sectorCannon", 114};
  static constexpr U8Field planetClass{"planetClass", 115};
  static constexpr I32Field fighters{"fighters", 116};
  static constexpr U8Field citadelLevel{"citadelLevel", 120};
  static constexpr I16Field sector{"sector", 121};
  static constexpr U8Field inUse{"inUse", 123};
  static constexpr I16Field constructionDays{"constructionDays", 124};
  static constexpr I16Field owner{"owner", 126};
  static constexpr U16Field shields{"shields", 128};
  static constexpr DoubleField citadelCredits{"citadelCredits", 130};
  static constexpr I16Field word138{"word138", 138};
  static constexpr U8Field interdictor{"interdictor", 140};
  static constexpr RawField block141{"block141", 141, 31};
  static constexpr std::array kFields{
      name.info(),          creatorName.info(),      createdDay.info(),   day86.info(),
      colonists.info(),     fuelOre.info(),          organics.info(),     equipment.info(),
      militaryReaction.info(), atmosphereCannon.info(), sectorCannon.info(), planetClass.info(),
      fighters.info(),      citadelLevel.info(),     sector.info(),       inUse.info(),
      constructionDays.info(), owner.info(),         shields.info(),      citadelCredits.info(),
      word138.info(),       interdictor.info(),      block141.info()};
};

struct Ship : Record<156> {
  static constexpr StringField name{"name", 0, 45};
  static constexpr StringField builtOn{"builtOn", 46, 30};
  static constexpr StringField password{"password", 77, 10};
  static constexpr U8Field inUse{"inUse", 88};
  static constexpr I32Field shields{"shields", 89};
  static constexpr I32Field fighters{"fighters", 93};
  static constexpr U8Field holds{"holds", 97};
  static constexpr U8Field emptyHolds{"emptyHolds", 98};
  static constexpr U8Field cargo{"cargo", 99, 3};
  static constexpr I16Field sector{"sector", 102};
  static constexpr U16Field notAttackable{"notAttackable", 104};
  static constexpr I16Field owner{"owner", 106};
  static constexpr I32Field long108{"long108", 108};
  static constexpr U8Field shipClass{"shipClass", 112};
  static constexpr U8Field byte113{"byte113", 113};
  static constexpr U8Field byte114{"byte114", 114};
  static constexpr U8Field byte115{"byte115", 115};
  static constexpr U8Field cloaked{"cloaked", 116};
  static constexpr U8Field scannerType{"scannerType", 117};
  static constexpr U8Field count118{"count118", 118};
  static constexpr U8Field shipArmids{"shipArmids", 119};
  static constexpr U8Field shipLimpets{"shipLimpets", 120};
  static constexpr RawField block121{"block121", 121, 6};
  static constexpr U16Field kills{"kills", 127};
  static constexpr I16Field word129{"word129", 129};
  static constexpr U8Field photonMissiles{"photonMissiles", 131};
  static constexpr U8Field byte132{"byte132", 132};
  static constexpr U16Field corbomite{"corbomite", 133};
  static constexpr I16Field word135{"word135", 135};
  static constexpr U16Field mineDisruptors{"mineDisruptors", 137};
  static constexpr U8Field byte139{"byte139", 139};
  static constexpr U8Field byte140{"byte140", 140};
  static constexpr U8Field byte141{"byte141", 141};
  static constexpr I16Field limpetOwner{"limpetOwner", 142};
  static constexpr RawField block144{"block144", 144, 8};
  static constexpr U8Field interdictorShip{"interdictorShip", 152};
  static constexpr RawField block153{"block153", 153, 3};
  static constexpr std::array kFields{
      name.info(),      builtOn.info(),     password.info(),      inUse.info(),
      shields.info(),   fighters.info(),    holds.info(),         emptyHolds.info(),
      cargo.info(),     sector.info(),      notAttackable.info(), owner.info(),
      long108.info(),   shipClass.info(),   byte113.info(),       byte114.info(),
      byte115.info(),   cloaked.info(),     scannerType.info(),   count118.info(),
      shipArmids.info(), shipLimpets.info(), block121.info(),     kills.info(),
      word129.info(),   photonMissiles.info(), byte132.info(),    corbomite.info(),
      word135.info(),   mineDisruptors.info(), byte139.info(),    byte140.info(),
      byte141.info(),   limpetOwner.info(), block144.info(),      interdictorShip.info(),
      block153.info()};
};

struct User : Record<1426> {
  static constexpr StringField name{"name", 0, 41};
  static constexpr StringField secondName{"secondName", 42, 41};
  static constexpr I16Field lastOn{"lastOn", 84};
  static constexpr I16Field status{"status", 86};
  static constexpr I16Field turns{"turns", 88};
  static constexpr RawField block90{"block90", 90, 3};
  static constexpr RawField exploredSectors{"exploredSectors", 93, 625};
  static constexpr RawField secondSectorMap{"secondSectorMap", 718, 625};
  static constexpr DoubleField amount1343{"amount1343", 1343};
  static constexpr I16Field word1351{"word1351", 1351};
  static constexpr DoubleField amount1353{"amount1353", 1353};
  static constexpr I16Field word1361{"word1361", 1361};
  static constexpr DoubleField amount1363{"amount1363", 1363};
  static constexpr RawField block1371{"block1371", 1371, 26};
  static constexpr RawField bytes1397{"bytes1397", 1397, 4};
  static constexpr I16Field sector{"sector", 1401};
  static constexpr U8Field deaths{"deaths", 1403};
  static constexpr U8Field corpNumber{"corpNumber", 1404};
  static constexpr U8Field inUse{"inUse", 1405};
  static constexpr I16Field word1406{"word1406", 1406};
  static constexpr I16Field sector1408{"sector1408", 1408};
  static constexpr I32Field alignment{"alignment", 1410};
  static constexpr I32Field experience{"experience", 1414};
  static constexpr I16Field shipNumber{"shipNumber", 1418};
  static constexpr Real48Field amount1420{"amount1420", 1420};
  static constexpr std::array kFields{
      name.info(),       secondName.info(), lastOn.info(),     status.info(),
      turns.info(),      block90.info(),    exploredSectors.info(), secondSectorMap.info(),
      amount1343.info(), word1351.info(),   amount1353.info(), word1361.info(),
      amount1363.info(), block1371.info(),  bytes1397.info(),  sector.info(),
      deaths.info(),     corpNumber.info(), inUse.info(),      word1406.info(),
      sector1408.info(), alignment.info(),  experience.info(), shipNumber.info(),
      amount1420.info()};
};

struct Corp : Record<110> {
  static constexpr StringField corpName{"corpName", 0, 41};
  static constexpr StringField founderName{"founderName", 42, 41};
  static constexpr StringField foundedOn{"foundedOn", 84, 8};
  static constexpr StringField corpPassword{"corpPassword", 93, 8};
  static constexpr I32Field long102{"long102", 102};
  static constexpr I32Field long106{"long106", 106};
  static constexpr std::array kFields{corpName.info(),     founderName.info(), foundedOn.info(),
                                      corpPassword.info(), long102.info(),     long106.info()};
};

struct Message : Record<186> {
  static constexpr StringField text{"text", 0, 160};
  static constexpr I16Field to{"to", 161};
  static constexpr I16Field from{"from", 163};
  static constexpr StringField timeText{"timeText", 165, 11};
  static constexpr StringField dateText{"dateText", 177, 8};
  static constexpr std::array kFields{text.info(), to.info(), from.info(), timeText.info(),
                                      dateText.info()};
};

struct JournalEntry : Record<182> {
  static constexpr StringField text{"text", 0, 160};
  static constexpr StringField timeText{"timeText", 161, 11};
  static constexpr StringField dateText{"dateText", 173, 8};
  static constexpr std::array kFields{text.info(), timeText.info(), dateText.info()};
};

}  // namespace gamedb
