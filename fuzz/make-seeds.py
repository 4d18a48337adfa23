#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The targets read their settings with FuzzedDataProvider: numbers and flags from the end of
an input (the last byte first), texts from its front. Each seed here is laid out that way.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def checksum(text: bytes) -> bytes:
    return b"%02x" % ((-sum(text)) & 0xFF)


def frame(kind: bytes, letters: bytes, rest: bytes) -> bytes:
    body = b":" + kind + letters + rest
    return body + checksum(body) + b"\r"


def write(target: str, name: str, data: bytes) -> None:
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def answer_seed(operation, letter, sub, answer_length, accepted, retries, repair, sizes, stream):
    # Read from the end: operation, letter, sub flag (and digit), length, accepted, retries,
    # repair; then from the front: the sizes text (ended by a backslash pair), the stream.
    tail = [operation, letter]
    if sub is None:
        tail.append(1)
    else:
        tail += [0, sub]
    tail += [answer_length, 1 if accepted else 0, retries, 1 if repair else 0]
    return sizes + b"\\x" + stream + bytes(reversed(tail))


def answer_frames():
    a = ord("a") - ord("a")  # index of 'a' in the target's letter list
    m = 1
    seeds = {
        "completed_with_data": answer_seed(3, a, 0, 6, False, 0, False, b"",
                                           frame(b"$", b"a0", b"00a1b2c")),
        "accepted_then_completed": answer_seed(3, m, 0, 0, False, 0, False, b"\x07",
                                               frame(b"!", b"m0", b"") + frame(b"$", b"m0", b"0")),
        "stray_then_answer": answer_seed(2, a, 1, 0, False, 0, False, b"\x03\x00\x05",
                                         b"xy" + frame(b"$", b"a1", b"0")),
        "foreign_answers": answer_seed(1, a, 0, 2, False, 0, False, b"",
                                       frame(b"$", b"a1", b"0") * 2 + frame(b"$", b"a0", b"0ff")),
        "busy": answer_seed(3, a, 0, 0, False, 3, False, b"", frame(b"#", b"a0", b"")),
        "rejected": answer_seed(2, a, 0, 0, False, 0, False, b"", frame(b"&", b"a0", b"")),
        "bad_checksum_repaired": answer_seed(0, a, 0, 0, False, 0, True, b"",
                                             b":$a0Bzz\r"),
        "retried_after_loss": answer_seed(3, a, 0, 0, False, 3, False, b"", b""),
    }
    for name, data in seeds.items():
        write("fuzz_answer_frame", name, data)


def serial_cache():
    # Transfers first (count, then per transfer its kind and bytes), then reads; all numbers
    # from the end, so the seeds are mostly tails.
    payload = b":$a000a1b2c28\r" * 10
    write("fuzz_serial_cache", "packed_then_reads",
          payload + bytes(reversed([1, 0, 200, 50, 7, 20])))
    write("fuzz_serial_cache", "one_byte_tail",
          bytes([1, 0x60]) + b"x" * 62 + b"\x01" + bytes(reversed([1, 2, 65, 100, 10])))


def flash_data():
    def block(words):
        size = 4 * (len(words) + 2)
        body = struct.pack("<I", size) + b"".join(struct.pack("<i", w) for w in words)
        total = sum(body)
        return body + struct.pack("<I", (-total) & 0xFFFFFFFF)

    defaults = [-1] * 2 + [-1] * 14 + [-1] * 5 + [0] * 36 + [-1] * 2 + [0] + [-1] * 25 + [-1] * 3
    write("fuzz_flash_data", "defaults", block(defaults))
    write("fuzz_flash_data", "extra_words", block(defaults + [7, 8]))
    write("fuzz_flash_data", "smallest", block([1, 2]))
    write("fuzz_flash_data", "short", b"\x10\x00\x00\x00\x01")


def hex_codec():
    for name, text in {"digits": b"03e8", "odd": b"abc", "upper": b"03E8FFFE",
                       "long": b"123456789abcdef0", "not_hex": b"0x-g"}.items():
        write("fuzz_hex_codec", name, text + b"\x00\x01\x02\x03\x04\x05\x06\x07\x04")


def option_values():
    # Read from the end: how the key is chosen (0 a typed key, 1 a setting's id after leading
    # zeros, 2 another named key, 3 any text), then its index or zeros; the rest is the value.
    # A text key comes from the front, ended by a backslash pair.
    typed = {"Q5TMoveSpeed": 0, "Q5TIsVisorCoordinate": 3, "Q5THoldPosition": 5}
    settings = {"5043": 8, "5044": 9}
    seeds = {
        "long_with_blanks": b" 250 " + bytes([typed["Q5TMoveSpeed"], 0]),
        "long_as_hex": b"0x10" + bytes([typed["Q5TMoveSpeed"], 0]),
        "boolean_word": b"yes" + bytes([typed["Q5TIsVisorCoordinate"], 0]),
        "boolean_guess": b"maybe" + bytes([typed["Q5THoldPosition"], 0]),
        "setting_float": b"0.5e-3" + bytes([settings["5044"], 0, 1]),
        "setting_float_too_large": b"1e999" + bytes([settings["5044"], 0, 1]),
        "setting_zeros_list": b"-12 3" + bytes([settings["5043"], 7, 1]),
        "device_type": b"Q5TOstrelTable1x" + bytes([0, 2]),
        "long_key": b"Q5TMoveSpeed" + b"x" * 3000 + b"\\x" + b"1" + bytes([3]),
        "long_value": b"5" * 2000 + b"\xc3\xa9" * 40 + bytes([settings["5043"], 0, 1]),
    }
    for name, data in seeds.items():
        write("fuzz_option_values", name, data)


def capi_sequence():
    # Random but short: the target picks calls from single bytes.
    write("fuzz_capi_sequence", "open_move_home", bytes([2, 40, 40, 2, 3, 0, 1]))
    write("fuzz_capi_sequence", "faults", bytes([2, 1, 15, 3, 15, 2, 2, 0, 6, 1, 0]))
    write("fuzz_capi_sequence", "calibrate_scan", bytes([9, 9, 9, 9, 4, 5, 0, 0]))


if __name__ == "__main__":
    answer_frames()
    serial_cache()
    flash_data()
    hex_codec()
    option_values()
    capi_sequence()
