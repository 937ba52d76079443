#!/usr/bin/env python3
"""Compares the army the recruit page showed at the end of the turn (the driver's dump of the
page) with the player's army in the server's S2C_CHESS_STARTOFBATTLE, slot by slot.
check_recruit.py CLIENT_LOG"""
import json
import sys


def dumped_page(text):
    """The first JSON object in the log whose root is the recruit page's view."""
    decoder = json.JSONDecoder()
    at = 0
    while True:
        at = text.find('{\n', at)
        if at < 0:
            sys.exit("no dump of the recruit page in the log")
        try:
            tree, _ = decoder.raw_decode(text, at)
        except json.JSONDecodeError:
            at += 1
            continue
        if isinstance(tree, dict) and str(tree.get("name", "")).startswith("game_battle"):
            return tree
        at += 1


def centre(node):
    x, y, w, h = node["screen"]
    return x + w / 2, y + h / 2


def component(node, kind):
    for c in node.get("components", []):
        if c.get("type") == kind:
            return c
    return {}


def child(node, name):
    for c in node.get("children", []):
        if c["name"] == name:
            return c
    return None


def page_army(page):
    """Army slot number to (guid, pet id, attack, health) of the card shown over that slot."""
    army = child(page, "_block_army")
    places = {int(p["name"][4:]): centre(p) for p in army["children"]}
    shown = {}
    for card in page["children"]:
        if not card.get("activeInHierarchy") or not child(card, "_img_icon") or not child(card, "_item_freeze"):
            continue
        cx, cy = centre(card)
        for slot, (px, py) in places.items():
            if abs(cx - px) < 2 and abs(cy - py) < 2:
                icon = component(child(card, "_img_icon"), "Image").get("sprite", "")
                shown[slot] = (card["name"], int(icon.rsplit(":", 1)[-1]),
                               component(child(card, "_txt_attack"), "Text").get("text"),
                               component(child(card, "_txt_health"), "Text").get("text"))
    return shown


def server_army(text):
    marker = "Receive 1222 -> "
    for line in text.splitlines():
        if line.startswith(marker):
            info = json.loads(line[len(marker):])
            pets = info.get("player", {}).get("pets", {})
            return {int(k): (p["guid"], p["id"], str(p.get("tmpatk", 0)), str(p.get("tmphealth", 0)))
                    for k, p in pets.items()}
    sys.exit("no S2C_CHESS_STARTOFBATTLE in the log")


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    shown = page_army(dumped_page(text))
    fought = server_army(text)
    if not shown:
        sys.exit("the page showed no army")
    if shown != fought:
        sys.exit(f"the page showed {shown}\nthe server fought with {fought}")
    print(f"army slot by slot: {shown}")


main()
