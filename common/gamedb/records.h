// The host game's nine record files, one field list each. Offsets and
// widths are the game's.
//
//   TWCFIG.DAT  354 bytes, one record     TWSHIP.DAT  156 bytes, ship n
//   TWSECT.DAT  128 bytes, sector n       TWUSER.DAT 1426 bytes, user n
//   TWPORT.DAT  120 bytes, port n         TWCORP.DAT  110 bytes, corporation n
//   TWPLAN.DAT  172 bytes, planet n       TWSMF.DAT   186 bytes, messages
//   TWOPENG.DAT 182 bytes, the journal (the game's daily log), appended
//
// Record 0 of every file is not an item; items are numbered from 1.
//
// Each field is declared once, in its record's list below; the list makes
// both the typed member (Sector::warps) and the record's table kFields,
// which the dumps and the checks walk. The fields of every record but the
// configuration cover it byte for byte. Where the game's meaning of a field
// is not known to us it is named by its kind and offset (byte113, long108);
// those fields are written only with the values the note gives. The
// unknown... fields are bytes nothing here reads or writes: a record is
// always read whole, changed and written back whole, so they keep what the
// game stored.
#pragma once

#include <array>

#include "gamedb/record.h"

// X(kind, name, offset, count): kind is U8, I16, U16, I32, Double, Real48,
// String or Raw; count is the elements of an array, the capacity of a
// string or the bytes of a raw block.
#define GAMEDB_FIELD_MEMBER(kind, name, offset, count) static constexpr kind##Field name{#name, offset, count};
#define GAMEDB_FIELD_INFO(kind, name, offset, count) FieldInfo{#name, offset, FieldKind::k##kind, count},
#define GAMEDB_RECORD_FIELDS(LIST) \
  LIST(GAMEDB_FIELD_MEMBER)        \
  static constexpr std::array kFields{LIST(GAMEDB_FIELD_INFO)};

namespace gamedb {

// The game's configuration: only the fields this system uses. The rest of
// the record is the game's own and is rewritten as it was read.
#define GAMEDB_GAME_CONFIG_FIELDS(X)                                                        \
  X(I16, startDay, 61, 1)            /* day of the game's start; a cleared user's lastOn */ \
  X(U16, sectorCount, 124, 1)        /* sector records 1..sectorCount */                    \
  X(I16, userCount, 127, 1)          /* user records */                                     \
  X(I16, shipCount, 129, 1)          /* ship records */                                     \
  X(I16, portCount, 131, 1)          /* port records */                                     \
  X(I16, planetCount, 133, 1)        /* planet records */                                   \
  X(I16, turnsPerDay, 136, 1)        /* a new commander's turns */                          \
  X(I16, currentDay, 148, 1)         /* today's day number */                               \
  X(U8, maxPlanetsPerSector, 161, 1) /* planets one sector may hold */                      \
  X(U8, maxCorpMembers, 162, 1)      /* users one corporation may have */                   \
  X(I16, specialPortSectors, 201, 3) /* sectors of the class 0 and 9 ports */               \
  X(I16, deathDelay, 308, 1)         /* days a killed commander is out of the game */

struct GameConfig : Record<354> {
  static constexpr bool kPartialLayout = true;
  GAMEDB_RECORD_FIELDS(GAMEDB_GAME_CONFIG_FIELDS)
};

#define GAMEDB_SECTOR_FIELDS(X)                                                 \
  X(String, regionName, 0, 41) /* the region (nebula) the sector belongs to */  \
  X(String, beacon, 42, 41)    /* beacon text */                                \
  X(I16, warps, 84, 6)         /* warp targets in slot order; 0 = empty slot */ \
  X(I16, portNumber, 96, 1)    /* port record; 0 = none, -2 = destroyed */      \
  X(U8, navHazard, 98, 1)      /* navigation hazard, percent */                 \
  X(I32, fighters, 99, 1)      /* fighters deployed */                          \
  X(I16, fighterOwner, 103, 1) /* owner code of the fighters */                 \
  X(U8, armids, 105, 1)        /* armid mines */                                \
  X(U8, limpets, 106, 1)       /* limpet mines */                               \
  X(Raw, unknown107, 107, 6)   /* not interpreted */                            \
  X(I16, mineOwner, 113, 1)    /* owner code of the mines */                    \
  X(U8, fighterMode, 115, 1)   /* 0 defensive, 1 toll, 2 offensive */           \
  X(I16, words116, 116, 3)     /* 0 when the uninstaller restores the sector */ \
  X(Raw, unknown122, 122, 6)   /* not interpreted */

struct Sector : Record<128> {
  GAMEDB_RECORD_FIELDS(GAMEDB_SECTOR_FIELDS)
};

#define GAMEDB_PORT_FIELDS(X)                                             \
  X(String, portName, 0, 104) /* port name; only read */                  \
  X(U8, portActive, 105, 1)   /* 1 = the port exists; 0 once destroyed */ \
  X(Raw, unknown106, 106, 14) /* not interpreted */

struct Port : Record<120> {
  GAMEDB_RECORD_FIELDS(GAMEDB_PORT_FIELDS)
};

#define GAMEDB_PLANET_FIELDS(X)                                                         \
  X(String, name, 0, 41)            /* planet name */                                   \
  X(String, creatorName, 42, 41)    /* the creator's name */                            \
  X(I16, createdDay, 84, 1)         /* day of creation */                               \
  X(I16, day86, 86, 1)              /* a second day number: also the day of creation */ \
  X(I32, colonists, 88, 3)          /* on fuel ore, organics, equipment */              \
  X(I32, fuelOre, 100, 1)           /* fuel ore stored */                               \
  X(I32, organics, 104, 1)          /* organics stored */                               \
  X(I32, equipment, 108, 1)         /* equipment stored */                              \
  X(U8, militaryReaction, 112, 1)   /* military reaction level */                       \
  X(U8, atmosphereCannon, 113, 1)   /* atmosphere-level Quasar cannon setting */        \
  X(U8, sectorCannon, 114, 1)       /* sector-level Quasar cannon setting */            \
  X(U8, planetClass, 115, 1)        /* 0..6 */                                          \
  X(I32, fighters, 116, 1)          /* fighters on the planet */                        \
  X(U8, citadelLevel, 120, 1)       /* 0..7 */                                          \
  X(I16, sector, 121, 1)            /* 0 for a free record */                           \
  X(U8, inUse, 123, 1)              /* 1 = the planet exists */                         \
  X(I16, constructionDays, 124, 1)  /* days left on the citadel level being built */    \
  X(I16, owner, 126, 1)             /* owner code */                                    \
  X(U16, shields, 128, 1)           /* planetary shields */                             \
  X(Double, citadelCredits, 130, 1) /* credits in the citadel */                        \
  X(I16, word138, 138, 1)           /* 0 for a founded planet, 50 for a home planet */  \
  X(U8, interdictor, 140, 1)        /* 1 = interdictor generator (citadel level 7) */   \
  X(Raw, block141, 141, 31)         /* 0 on creation */

struct Planet : Record<172> {
  GAMEDB_RECORD_FIELDS(GAMEDB_PLANET_FIELDS)
};

#define GAMEDB_SHIP_FIELDS(X)                                                       \
  X(String, name, 0, 45)         /* ship name */                                    \
  X(String, builtOn, 46, 30)     /* date and time of building */                    \
  X(String, password, 77, 10)    /* ship password */                                \
  X(U8, inUse, 88, 1)            /* 1 = the ship exists */                          \
  X(I32, shields, 89, 1)         /* shield points */                                \
  X(I32, fighters, 93, 1)        /* fighters on board */                            \
  X(U8, holds, 97, 1)            /* cargo holds */                                  \
  X(U8, emptyHolds, 98, 1)       /* holds not loaded */                             \
  X(U8, cargo, 99, 3)            /* cargo bytes; 0 when outfitted */                \
  X(I16, sector, 102, 1)         /* 0 = none */                                     \
  X(U16, notAttackable, 104, 1)  /* not 0: the engine's attacks pass the ship by */ \
  X(I16, owner, 106, 1)          /* owner code */                                   \
  X(I32, long108, 108, 1)        /* 0 on creation */                                \
  X(U8, shipClass, 112, 1)       /* 0..19; 0 = escape pod */                        \
  X(U8, byte113, 113, 1)         /* 6 on creation; 0 when the pilot is killed */    \
  X(U8, flag114, 114, 1)         /* the class's flag for it, on creation */         \
  X(U8, byte115, 115, 1)         /* 5 when outfitted */                             \
  X(U8, cloaked, 116, 1)         /* 1 = cloaked */                                  \
  X(U8, scannerType, 117, 1)     /* 2 = holographic */                              \
  X(U8, count118, 118, 1)        /* the class's count for it, when outfitted */     \
  X(U8, shipArmids, 119, 1)      /* armid mines carried */                          \
  X(U8, shipLimpets, 120, 1)     /* limpet mines carried */                         \
  X(Raw, block121, 121, 6)       /* 0 on creation */                                \
  X(U16, kills, 127, 1)          /* enemy ships destroyed */                        \
  X(I16, word129, 129, 1)        /* the class's word for it, when outfitted */      \
  X(U8, photonMissiles, 131, 1)  /* photon missiles carried */                      \
  X(U8, byte132, 132, 1)         /* 5 when outfitted */                             \
  X(U16, corbomite, 133, 1)      /* Corbomite devices */                            \
  X(I16, word135, 135, 1)        /* 0 when outfitted */                             \
  X(U16, mineDisruptors, 137, 1) /* mine disruptors */                              \
  X(U8, byte139, 139, 1)         /* 1 when outfitted */                             \
  X(U8, flag140, 140, 1)         /* the class's flag for it, when outfitted */      \
  X(U8, byte141, 141, 1)         /* 0 on creation */                                \
  X(I16, limpetOwner, 142, 1)    /* owner code of a limpet on the hull; 0 = none */ \
  X(Raw, block144, 144, 8)       /* 0 on creation */                                \
  X(U8, interdictorShip, 152, 1) /* 1 for class 16 */                               \
  X(Raw, block153, 153, 3)       /* 0 on creation */

struct Ship : Record<156> {
  GAMEDB_RECORD_FIELDS(GAMEDB_SHIP_FIELDS)
};

#define GAMEDB_USER_FIELDS(X)                                                              \
  X(String, name, 0, 41)            /* the player's name in the game */                    \
  X(String, secondName, 42, 41)     /* second name; "KALDORN" n for a commander */         \
  X(I16, lastOn, 84, 1)             /* day of the last play; later than today: out */      \
  X(I16, status, 86, 1)             /* -2 after a self-destruct, the killer when killed */ \
  X(I16, turns, 88, 1)              /* turns left today */                                 \
  X(Raw, block90, 90, 3)            /* 0 when cleared */                                   \
  X(Raw, exploredSectors, 93, 625)  /* one bit per sector */                               \
  X(Raw, secondSectorMap, 718, 625) /* 0 when cleared */                                   \
  X(Double, amount1343, 1343, 1)    /* 0.0 when cleared */                                 \
  X(I16, word1351, 1351, 1)         /* 0 when cleared */                                   \
  X(Double, amount1353, 1353, 1)    /* 0.0 when cleared */                                 \
  X(I16, word1361, 1361, 1)         /* 0 when cleared */                                   \
  X(Double, amount1363, 1363, 1)    /* 500000.0 for a new commander */                     \
  X(Raw, block1371, 1371, 26)       /* 0 when cleared */                                   \
  X(Raw, bytes1397, 1397, 4)        /* 0 when cleared */                                   \
  X(I16, sector, 1401, 1)           /* the sector the user is in */                        \
  X(U8, deaths, 1403, 1)            /* number of deaths */                                 \
  X(U8, corpNumber, 1404, 1)        /* 0 = none */                                         \
  X(U8, inUse, 1405, 1)             /* 1 = in use */                                       \
  X(I16, word1406, 1406, 1)         /* 0 when cleared */                                   \
  X(I16, sector1408, 1408, 1)       /* a second sector word: a new commander's home */     \
  X(I32, alignment, 1410, 1)        /* alignment */                                        \
  X(I32, experience, 1414, 1)       /* experience */                                       \
  X(I16, shipNumber, 1418, 1)       /* the current ship; 0 = none */                       \
  X(Real48, amount1420, 1420, 1)    /* 100000.0 for a new commander */

struct User : Record<1426> {
  GAMEDB_RECORD_FIELDS(GAMEDB_USER_FIELDS)
};

#define GAMEDB_CORP_FIELDS(X)                                                          \
  X(String, corpName, 0, 41)     /* corporation name; empty = free */                  \
  X(String, founderName, 42, 41) /* the founder's name; empty = free */                \
  X(String, foundedOn, 84, 8)    /* date of the founding; eight blanks when cleared */ \
  X(String, corpPassword, 93, 8) /* corporation password */                            \
  X(I32, long102, 102, 1)        /* 0 on creation and when cleared */                  \
  X(I32, long106, 106, 1)        /* 0 on creation and when cleared */

struct Corp : Record<110> {
  GAMEDB_RECORD_FIELDS(GAMEDB_CORP_FIELDS)
};

#define GAMEDB_MESSAGE_FIELDS(X)                                   \
  X(String, text, 0, 160)      /* text with tilde colour codes */  \
  X(I16, to, 161, 1)           /* recipient user; 0 = free slot */ \
  X(I16, from, 163, 1)         /* sender code */                   \
  X(String, timeText, 165, 11) /* time of sending */               \
  X(String, dateText, 177, 8)  /* date of sending */

struct Message : Record<186> {
  GAMEDB_RECORD_FIELDS(GAMEDB_MESSAGE_FIELDS)
};

#define GAMEDB_JOURNAL_FIELDS(X)                                  \
  X(String, text, 0, 160)      /* text with tilde colour codes */ \
  X(String, timeText, 161, 11) /* time of the entry */            \
  X(String, dateText, 173, 8)  /* date of the entry */

struct JournalEntry : Record<182> {
  GAMEDB_RECORD_FIELDS(GAMEDB_JOURNAL_FIELDS)
};

}  // namespace gamedb
