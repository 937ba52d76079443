#!/usr/bin/env python3
"""A scripted game server for bot mode: it answers the login and the arena match, then plays a
game of three rounds with the client alone. Purchases succeed while coins last; every other
request is refused with an error code; each battle is the recorded one of bot_game_battle.json;
after the third battle's play-end the game is over. Bodies are encoded by pawarena-wire.
bot_game_server.py WIRE PORT_FILE"""
import json
import os
import sys

from scripted_server import Frames, client_frames, serve_forever

WIRE, PORT_FILE = sys.argv[1], sys.argv[2]
ROUNDS = 3
BATTLE = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bot_game_battle.json")))
frame = Frames(WIRE).frame

def pet(guid, pid, slot):
    return {"guid": guid, "id": pid, "name": guid, "atk": 2, "health": 3, "level": 1, "tmpatk": 2, "tmphealth": 3,
            "slot": slot}


def varint(data, i):
    value = shift = 0
    while True:
        b = data[i]
        i += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, i


def shopping(data):
    """The guid (1), slot (2) and index (3) of a Shopping body."""
    out, i = {}, 0
    while i < len(data):
        key, i = varint(data, i)
        if key & 7 == 0:
            value, i = varint(data, i)
            out[{2: "slot", 3: "index"}.get(key >> 3, "other")] = value
        elif key & 7 == 2:
            size, i = varint(data, i)
            if key >> 3 == 1:
                out["guid"] = data[i:i + size].decode()
            i += size
        else:
            break
    out.pop("other", None)
    return out


class Game:
    def __init__(self):
        self.round, self.coins, self.health, self.army, self.shop = 0, 0, 10, {}, {}

    def info(self):
        return frame(0x1101, "PlayerInfo", {"guid": "me", "name": "bot", "coin": self.coins, "health": self.health,
                                            "round": self.round})

    def pets(self):
        return frame(0x1102, "PlayerPets", {"guid": "me", "pets": {str(k): p for k, p in self.army.items()}})

    def shop_all(self):
        return frame(0x1104, "ShopAll", {"pets": {str(k): p for k, p in self.shop.items()}})

    def start_round(self):
        self.round += 1
        self.coins = 10
        self.shop = {k: pet(f"r{self.round}s{k}", 1001 + k % 3, k) for k in range(1, 6)}
        return [frame(0x1221, "StartTurn", {"remain_time": 30, "round": self.round}), self.info(), self.pets(),
                self.shop_all()]

    def buy(self, request):
        r = shopping(request)
        offer, slot = self.shop.get(r.get("index", 0)), r.get("slot", 0)
        if not offer or self.coins < 3 or not 1 <= slot <= 5 or slot in self.army:
            return [frame(0x1305, None, None, 7)]
        self.coins -= 3
        del self.shop[r["index"]]
        self.army[slot] = dict(offer, slot=slot)
        return [frame(0x1305, "Shopping", r), self.pets(), frame(0x1103, "PlayerPet", {"guid": "me", "pet": self.army[slot]}),
                self.info(), self.shop_all()]


def serve(conn):
    game = Game()
    login = [frame(0x0001, "Login", {"account": "bot", "channel": "tap"}),
             frame(0x1010, "Skins", {"curhat": 3001, "curbg": 4001, "hats": [3001], "backgrounds": [4001], "points": 100}),
             frame(0x1002, "GameInfo", {"state": 1})]
    for msg_id, request in client_frames(conn):
        out = []
        if msg_id == 0x0001:
            out = login
        elif msg_id == 0x1001:
            out = [frame(0x1001)]
        elif msg_id == 0x1210:  # the arena: a full match at once
            out = [frame(0x1212, "MatchUpdate", {"count": 8, "max": 8, "status": 2}), frame(0x1213)]
            out += game.start_round()
        elif msg_id == 0x1305:
            out = game.buy(request)
        elif msg_id == 0x1302:
            out = [frame(0x1302, "PetsFormation", {}), frame(0x1222, "BattleInfo", BATTLE["info"]),
                   frame(0x1224, "BattleCmds", BATTLE["cmds"])]
        elif msg_id == 0x1223:  # the battle was watched
            game.health -= 1
            out = [frame(0x1225)] if game.round >= ROUNDS else game.start_round()
        elif msg_id == 0x1313:  # the formation, answered as the reference server does
            out = [frame(0x1313, "PetsFormation", {}), game.pets()]
        elif msg_id in (0x1306, 0x1307, 0x1308, 0x1310, 0x1203):
            # Refused: the answer under the request's id, then the error message.
            out = [frame(msg_id, None, None, 1), frame(0x0100, "ErrCode", {"netid": msg_id, "code": 1})]
        if out:
            conn.sendall(b"".join(out))


serve_forever(PORT_FILE, serve)
