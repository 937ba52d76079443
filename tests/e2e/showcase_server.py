#!/usr/bin/env python3
"""A scripted game server for the recruit page's showcase: it answers the login and then sets a
round in the middle of a game (an army of five wearing the hat, carried goods, a full shop, two
goods), so that screenshots show every part of the page. Bodies are encoded by pawarena-wire.
showcase_server.py WIRE PORT_FILE"""
import sys
import time

from scripted_server import Frames, client_frames, serve_forever

WIRE, PORT_FILE = sys.argv[1], sys.argv[2]
frame = Frames(WIRE).frame

def pet(guid, pid, slot, atk, hp, level=1, exp=0, skill=0):
    return {"guid": guid, "id": pid, "name": guid, "atk": atk, "health": hp, "level": level, "experience": exp,
            "skill": skill, "tmpatk": atk, "tmphealth": hp, "slot": slot}

ARMY = {str(k): p for k, p in enumerate([
    pet("a1", 1005, 1, 6, 7, 2, 1, 2006), pet("a2", 1009, 2, 4, 5, 1, 1), pet("a3", 1013, 3, 8, 4, 3, 0, 2007),
    pet("a4", 1017, 4, 3, 9, 2, 2, 2009), pet("a5", 1021, 5, 5, 5, 1, 0)], start=1)}
SHOP = {str(k): pet(f"s{k}", 1000 + k * 3, k, 2 + k, 3 + k % 2) for k in range(1, 6)}
GOODS = {"1": pet("g1", 2003, 1, 0, 0), "2": pet("g2", 2009, 2, 0, 0)}

def round_frames():
    return [
        frame(0x1221, "StartTurn", {"remain_time": 75, "round": 5}),
        frame(0x1101, "PlayerInfo", {"guid": "me", "name": "showcase", "coin": 7, "health": 8, "wins": 3, "round": 5}),
        frame(0x1102, "PlayerPets", {"guid": "me", "pets": ARMY}),
        frame(0x1104, "ShopAll", {"pets": SHOP, "goods": GOODS}),
        frame(0x1309, "FreezeList", {"list": {"s4": 4}}),
    ]

def serve(conn):
    login = [frame(0x0001, "Login", {"account": "showcase", "channel": "tap"}),
             frame(0x1010, "Skins", {"curhat": 3002, "curbg": 4003, "hats": [3002], "backgrounds": [4003]}),
             frame(0x1002, "GameInfo", {"state": 1})]
    for msg_id, _ in client_frames(conn):
        if msg_id == 0x0001:
            conn.sendall(b"".join(login))
            time.sleep(3)  # the loading screen, then the round
            conn.sendall(b"".join(round_frames()))
        elif msg_id == 0x1001:
            conn.sendall(frame(0x1001))
        elif msg_id == 0x1305:  # a purchase: the offer stays, as a refusal would leave it
            conn.sendall(frame(0x1305, None, None, 7))

serve_forever(PORT_FILE, serve)
