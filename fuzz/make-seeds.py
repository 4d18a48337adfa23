#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The targets read their settings with FuzzedDataProvider: numbers and flags from the end of
an input (the last byte first), texts from its front. Each seed here is laid out that way.
"""
import base64
import os
import re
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


def answer_seed(operation, letter, sub, answer_length, accepted, retries, repair, sizes, stream,
                running=False):
    # Read from the end: operation, letter, sub flag (and digit), length, accepted, retries,
    # repair, a move under way (with no sub-command); then from the front: the sizes text
    # (ended by a backslash pair), the stream.
    tail = [operation, letter]
    if sub is None:
        tail.append(1)
    else:
        tail += [0, sub]
    tail += [answer_length, 1 if accepted else 0, retries, 1 if repair else 0,
             1 if running else 0, 1]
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
        "move_answer_between": answer_seed(1, a, 0, 2, False, 0, False, b"",
                                           frame(b"&", b"m", b"") + frame(b"$", b"a0", b"0ff"),
                                           running=True),
    }
    for name, data in seeds.items():
        write("fuzz_answer_frame", name, data)


class Provider:
    """Lays out an input the way the targets' FuzzedDataProvider reads it: numbers from the
    end (the first one read is the last byte), texts from the front, each ended by a
    backslash pair."""

    def __init__(self):
        self.front = b""
        self.tail = b""

    def int_in(self, low, high, value):
        span = high - low
        width = 0
        while width < 8 and span >> (8 * width) > 0:
            width += 1
        # Only the low bytes a span of this width reads; the value is taken modulo span + 1.
        self.tail += (value - low).to_bytes(8, "big")[8 - width:] if width else b""

    def boolean(self, value):
        self.int_in(0, 255, 1 if value else 0)

    def fraction(self, value, width=4):
        # A probability from `width` bytes, for ConsumeFloatingPointInRange.
        top = (1 << (8 * width)) - 1
        self.tail += int(round(value * top)).to_bytes(width, "big")

    def float_in(self, low, high, value, width=4):
        self.fraction((value - low) / (high - low), width)

    def raw(self, data):
        self.front += data

    def text(self, data):
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"

    def data(self):
        return self.front + self.tail[::-1]


def serial_cache():
    # The transfers (their count, then each one's kind and bytes), then reads (count and
    # time-out each) until the input ends.
    p = Provider()
    p.int_in(0, 12, 1)
    p.int_in(0, 3, 0)
    p.text(b":$a000a1b2c28\r" * 10)
    for count, timeout in ((200, 50), (7, 20)):
        p.int_in(-2, 700, count)
        p.int_in(0, 120, timeout)
    write("fuzz_serial_cache", "packed_then_reads", p.data())

    p = Provider()
    p.int_in(0, 12, 1)
    p.int_in(0, 3, 2)
    transfer = bytes([1, 0x60]) + b"x" * 62 + b"\x01"
    p.int_in(0, 520, len(transfer))
    p.raw(transfer)
    p.int_in(-2, 700, 100)
    p.int_in(0, 120, 10)
    write("fuzz_serial_cache", "one_byte_tail", p.data())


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


def capi_names(array):
    """The texts of a list in the sequence target, in its order (null entries as None)."""
    with open(os.path.join(HERE, "CApiSequenceFuzzer.cpp")) as f:
        source = f.read()
    body = source[source.index(array):]
    body = body[body.index("{") + 1:body.index("};")]
    names = []
    for item in re.findall(r'"(?:[^"\\]|\\.)*"|nullptr', body):
        names.append(None if item == "nullptr" else item[1:-1])
    return names


class Sequence(Provider):
    """Calls of fuzz_capi_sequence by name, written in the order the target reads them."""
    KEYS = None
    VALUES = None
    COMMANDS = [1001, 1002, 1000, 1003, 1999, 0, 1, 5, 2, 7, 999, 2000, -1]

    def __init__(self, pinned=True, without_instrument=True):
        super().__init__()
        if Sequence.KEYS is None:
            Sequence.KEYS = capi_names("const char* const Keys[]")
            Sequence.VALUES = capi_names("const char* const Values[]")
        self.int_in(0, 7, 1 if pinned else 0)
        self.boolean(without_instrument)

    def kind(self, k):
        self.int_in(0, 15, k)

    def coordinate(self, value):
        self.int_in(0, 7, 2)
        self.float_in(-50.0, 700.0, value)

    def table(self, sub):
        self.kind(0)
        self.int_in(0, 6, sub)

    def connect(self):
        self.table(0)

    def position(self):
        self.table(1)
        self.int_in(0, 3, 1)

    def move(self, x, y):
        self.table(2)
        self.coordinate(x)
        self.coordinate(y)

    def home(self):
        self.table(3)

    def scan(self, x0, y0, x1, y1):
        self.table(4)
        for v in (x0, y0, x1, y1):
            self.coordinate(v)

    def calibrate(self):
        self.table(5)

    def synchronise(self, level, slope=0.0):
        self.table(6)
        self.int_in(0, 7, 1)
        self.float_in(-0.5, 1.5, level)
        self.float_in(-0.01, 0.01, slope)
        self.boolean(False)

    def measurement(self, sub, null=False):
        self.kind(4)
        self.int_in(0, 5, 0 if null else 1)
        self.int_in(0, 9, sub)

    def index(self, value):
        self.boolean(True)
        self.int_in(-2, 8, value)

    def trigger(self):
        self.measurement(0)

    def counted_scan(self, count):
        self.measurement(1)
        self.boolean(True)
        self.int_in(-1, 400, count)

    def spectrum(self, i, null=False):
        self.measurement(2, null)
        self.index(i)

    def tristimulus(self, i, null=False):
        self.measurement(3, null)
        self.index(i)

    def densities(self, i, nulls=0):
        self.measurement(4, nulls != 0)
        if nulls:
            self.int_in(1, 3, nulls)
        self.index(i)

    def density(self, i, null=False):
        self.measurement(5, null)
        self.index(i)

    def substrate(self, level, null=False):
        self.measurement(6, null)
        self.float_in(-0.5, 1.5, level)

    def samples(self):
        self.measurement(7)

    def set_option(self, key, value):
        self.kind(6)
        self.int_in(0, len(self.KEYS) - 1, self.KEYS.index(key))
        self.boolean(True)
        self.int_in(0, len(self.VALUES) - 1, self.VALUES.index(value))

    def get_option(self, key):
        self.kind(6)
        self.int_in(0, len(self.KEYS) - 1, self.KEYS.index(key))
        self.boolean(False)

    def set_block(self):
        # "Q5TFlashBlock" set to the block as read last (read now when none was).
        self.kind(6)
        self.int_in(0, len(self.KEYS) - 1, self.KEYS.index("Q5TFlashBlock"))
        self.boolean(True)
        self.int_in(0, 3, 0)

    def serial(self, command, data, wanted, timeout_ms=2000, repair=True):
        self.kind(8)
        self.int_in(0, len(self.COMMANDS) - 1, self.COMMANDS.index(command))
        self.int_in(0, 7, 1)
        self.text(data)
        self.boolean(repair)
        self.boolean(True)
        self.int_in(-1, 300, wanted)
        if command == 1001:
            self.boolean(True)
        self.int_in(0, 70000, timeout_ms)

    def sdk_private(self, command, spectra=0, positions=()):
        self.kind(8)
        self.int_in(0, len(self.COMMANDS) - 1, self.COMMANDS.index(command))
        self.int_in(0, 7, 1)
        self.int_in(0, 4, spectra)
        for _ in range(spectra):
            self.int_in(0, 9, 1)
        self.int_in(0, 64, len(positions))
        for p in positions:
            self.int_in(0, 65535, p)
        if command == 0:
            self.int_in(0, 2, 1)
            self.int_in(0, 2, 0)
            self.boolean(True)
        elif command == 1:
            self.int_in(0, 7, 1)

    def error_handler(self, mode, on=True):
        self.kind(9)
        self.boolean(True)
        self.int_in(0, 3, 1 if on else 0)
        self.int_in(0, 4, mode)

    def device_handler(self, mode, on=True):
        self.kind(9)
        self.boolean(False)
        self.int_in(0, 3, 1 if on else 0)
        self.int_in(0, 3, mode)

    def device_message(self, kind, instrument=0, message=1, text=b""):
        self.kind(10)
        self.int_in(0, 3, kind)
        if kind == 2:
            self.int_in(0, 1, instrument)
        elif kind == 3:
            self.int_in(-1, 3, message)
            self.text(text)

    def world(self, event, amount=0.0):
        self.kind(11)
        self.int_in(0, 3, event)
        if event == 2:
            self.float_in(0.0, 1.0, amount, 8)
        elif event == 3:
            self.float_in(0.0, 120000.0, amount, 8)

    def restart(self):
        self.kind(12)

    def fault(self, fault, count=1, *args):
        self.kind(13)
        self.int_in(1, 3, count)
        self.int_in(0, 21, fault)
        for low, high, value in args:
            self.int_in(low, high, value)


def capi_sequence():
    seeds = {}

    s = Sequence()
    s.connect()
    s.move(120.0, 80.5)
    s.position()
    s.scan(20.0, 30.0, 220.0, 30.0)
    s.counted_scan(12)
    for i in (0, 3, 11):
        s.spectrum(i)
        s.tristimulus(i)
        s.densities(i)
        s.density(i)
    s.substrate(0.9)
    s.trigger()
    s.samples()
    s.home()
    s.calibrate()
    seeds["measure_and_read"] = s

    s = Sequence()
    s.error_handler(1)
    s.device_handler(3)
    s.connect()
    s.move(550.0, 650.0)
    s.spectrum(5, null=True)
    s.densities(0, nulls=2)
    s.tristimulus(0, null=True)
    s.substrate(0.5, null=True)
    s.device_message(0)
    s.device_message(1)
    s.device_message(2, instrument=1)
    s.device_message(3, message=2, text=b"noise")
    s.error_handler(2)
    s.counted_scan(3)
    s.error_handler(3)
    s.calibrate()
    s.device_handler(2)
    s.device_message(2, instrument=0)
    s.device_handler(1, on=False)
    s.connect()
    seeds["handlers_and_messages"] = s

    for nth in (1, 3, 9):
        s = Sequence()
        s.connect()
        s.fault(7, 1, (1, 40, nth), (1, 35, 5))
        s.synchronise(0.9, 0.001)
        s.connect()
        s.get_option("Q5TLastWhiteBaseTransferTime")
        s.restart()
        s.synchronise(0.85)
        s.set_option("Reset", "All")
        s.connect()
        seeds["interrupted_write_%d" % nth] = s

    s = Sequence()
    s.get_option("Q5TFlashBlock")
    s.synchronise(0.8)
    s.set_block()
    s.get_option("Q5TFlashRepair")
    s.fault(7, 1, (1, 40, 2), (1, 35, 5))
    s.set_block()
    s.restart()
    s.get_option("Q5TFlashRepair")
    seeds["block_written_back"] = s

    s = Sequence()
    s.connect()
    s.world(0)
    s.restart()
    s.world(1)
    s.calibrate()
    s.world(2, 0.6)
    s.calibrate()
    s.world(3, 60000.0)
    s.connect()
    seeds["damaged_table"] = s

    s = Sequence()
    s.connect()
    s.serial(1001, b";i000\r", 6)
    s.serial(1002, b"", 64)
    s.serial(1001, b";m01000200xx\r", 13)
    s.serial(1002, b"", 300, 50)
    s.serial(1002, b"", 0)
    s.sdk_private(0)
    s.sdk_private(1, spectra=2)
    s.sdk_private(5, positions=(1, 700, 65535))
    s.sdk_private(2)
    s.sdk_private(1999)
    seeds["private_commands"] = s

    s = Sequence(pinned=False, without_instrument=False)
    s.set_option("Q5TMoveSpeed", "500")
    s.set_option("Q5TScanSpeed", "0x10")
    s.set_option("Q5TIsVisorCoordinate", "maybe")
    s.get_option("Q5TConnection")
    s.set_option("Q5TDeviceType", "Q5TOstrelTable2")
    s.connect()
    s.set_option("Q5TDeviceType", "Q5TOstrelTable1")
    s.set_option("MeasurementMode", "ScanningReflectance")
    s.counted_scan(4)
    s.set_option("Reset", "All")
    s.get_option("LastError")
    s.set_option("5044", "1")
    s.get_option("5044")
    s.calibrate()
    s.get_option("ExtendedErrorInformation")
    seeds["options_and_reset"] = s

    s = Sequence()
    s.connect()
    for fault, extra in ((0, ()), (1, ()), (2, ()), (4, ()), (9, ((0, 255, 1),)), (12, ()),
                         (17, ()), (18, ())):
        s.fault(fault, 2, *extra)
        s.move(100.0 + fault, 50.0)
        s.position()
    s.fault(15)
    s.move(10.0, 10.0)
    s.connect()
    seeds["faults_on_the_line"] = s

    for name, sequence in seeds.items():
        write("fuzz_capi_sequence", name, sequence.data())


# Inputs that runs found, as base64: kept as seeds so that every later run replays them.
FOUND = {
    "fuzz_capi_sequence": {
        # A host's block written back ("Q5TFlashBlock") while the table's own block did not
        # load, cut after the erase; the restarted library must open the table.
        "found_cut_host_block_write":
            "AB8GDAABHgYEAQcADQAAAAC8zMzMAAAAAIDMzMysAYwyMzOzAQaAzMzOrAEGABwBNwYABBAGAAAAzP////////8O"
            "AIBmZgEGAAQABwANAP//////////////////////ZqYBBv////8=",
    },
}


def found_inputs():
    for target, inputs in FOUND.items():
        for name, text in inputs.items():
            write(target, name, base64.b64decode(text))


if __name__ == "__main__":
    answer_frames()
    serial_cache()
    flash_data()
    hex_codec()
    option_values()
    capi_sequence()
    found_inputs()
