# SPDX-License-Identifier: MIT
"""The Table's main paths on the simulated table, checked against the simulated world."""

import gc

import pytest

from q5table import ChartError, ChartRow, ParameterError, Q5Error, Table, delta_e

# Largest colour difference between a measured patch and the chart's colour.
TOLERANCE = 1.0


def _approx(pair, abs=0.11):
    return pytest.approx(tuple(pair), abs=abs)


def test_positions_in_each_unit_reach_the_head(table, world):
    table.unit = "mm"
    table.home()
    assert table.position == _approx(world.head_position())
    table.move(30.0, 20.0)
    assert world.head_position() == _approx((30.0, 20.0))
    assert table.position == _approx((30.0, 20.0))

    table.unit = "table"
    assert table.unit == "table"
    assert table.position == _approx((300.0, 200.0), abs=1.0)

    table.unit = "in"
    table.move(1.0, 1.0)
    assert world.head_position() == _approx((25.4, 25.4))
    assert table.position == _approx((1.0, 1.0), abs=0.005)


def test_a_target_within_half_a_table_unit_of_the_origin_homes_the_head(table, world):
    table.home()
    home = world.head_position()
    table.unit = "mm"
    table.move(40.0, 30.0)
    table.unit = "table"
    table.move(0.3, -0.4)
    assert world.head_position() == _approx(home)


def test_unit_settings(table):
    with pytest.raises(ValueError, match="mm, table, in"):
        table.unit = "cm"
    assert table.option("5030") == "0"
    table.set_option("5030", 3)
    with pytest.raises(ValueError, match="'3'"):
        table.unit
    with pytest.raises(ParameterError) as caught:
        table.move(10.0, 10.0)
    assert caught.value.code == 10 and caught.value.last_error == "Invalid unit"


@pytest.mark.parametrize(
    "attribute, key",
    [("foil", "Q5TEnableElectrostaticFoil"), ("foil_button", "Q5TEnableElectrostaticFoilButton")],
)
def test_foil_switches(table, attribute, key):
    for on in (True, False, True):
        setattr(table, attribute, on)
        assert getattr(table, attribute) is on
        assert table.option(key) == ("yes" if on else "no")


def test_options_round_trip_with_their_types(table):
    table.set_option("Q5TMoveSpeed", 250)
    assert table.option("Q5TMoveSpeed") == "250"
    table.set_option("5044", 0.5)
    assert table.option("5044") == "0.5"
    table.set_option("5043", -12)
    assert table.option("5043") == "-12"
    table.set_option("Q5THoldPosition", True)
    assert table.option("Q5THoldPosition") == "yes"
    table.set_option("Q5THoldPosition", "no")
    assert table.option("Q5THoldPosition") == "no"
    assert table.option("Q5TVersion") == "Version 1.1.0  Build 92  "


def test_info_reports_library_table_and_instrument(table, sim_library):
    info = table.info()
    assert info["library"] == sim_library
    assert info["version"] == "Version 1.1.0  Build 92"
    assert info["device_type"] == "Q5TOstrelTable1"
    assert info["connected"] == "yes"
    assert info["instrument_serial"].isdigit()
    assert info["unit"] == "mm"


def test_scan_of_a_row_returns_its_patches_in_order(table, world):
    table.unit = "mm"
    table.home()
    table.calibrate()
    row = world.chart()[1]
    expected = world.expected_chart()[1]
    samples = table.scan(row.start, row.end)
    assert len(samples) == len(expected) == row.patches
    for sample, lab in zip(samples, expected):
        assert delta_e(sample.lab, lab) <= TOLERANCE
        assert len(sample.spectrum) == 36 and all(0.0 <= v <= 1.5 for v in sample.spectrum)
    assert [s.index for s in samples] == list(range(len(samples)))
    assert table.samples() == samples


def test_read_chart_reads_every_row_and_checks_the_patch_counts(table, world):
    table.unit = "mm"
    table.home()
    table.calibrate()
    rows = world.chart()
    expected = world.expected_chart()
    chart = table.read_chart(rows)
    assert len(chart) == len(rows)
    for samples, labs in zip(chart, expected):
        assert [delta_e(s.lab, lab) <= TOLERANCE for s, lab in zip(samples, labs)] == [True] * len(
            labs
        )

    plain = table.read_chart([(rows[0].start, rows[0].end)])
    assert len(plain[0]) == rows[0].patches
    with pytest.raises(ChartError) as caught:
        table.read_chart(
            [rows[0], ChartRow(rows[1].start, rows[1].end, rows[1].patches + 1)]
        )
    assert caught.value.row == 1 and len(caught.value.samples) == rows[1].patches
    # Named as q5t names rows: the second is "row B".
    assert str(caught.value) == "row B: the instrument recognised %d patches, the row has %d" % (
        rows[1].patches,
        rows[1].patches + 1,
    )


def test_measure_reads_the_patch_under_the_head(table, world):
    table.unit = "mm"
    table.home()
    table.calibrate()
    table.move(*world.patch_centre(0, 2))
    sample = table.measure()
    assert delta_e(sample.lab, world.patch_lab(0, 2)) <= TOLERANCE


def test_sync_white_stores_the_white_base(table, world):
    before = table.option("Q5TLastWhiteBaseTransferTime")
    world.advance_ms(5000)
    table.sync_white(world.tile_spectrum())
    assert table.option("Q5TLastWhiteBaseTransferTime") != before
    with pytest.raises(ValueError, match="36"):
        table.sync_white([1.0] * 35)


@pytest.mark.parametrize(
    "bad, shown",
    [
        (float("nan"), "nan at 400 nm"),
        (float("inf"), "inf at 400 nm"),
        (-0.5, "-0.5 at 400 nm"),
        (0.0, "0.0 at 400 nm"),
        # Beyond single precision: infinite, or zero, as the library would read it.
        (1e39, "inf at 400 nm"),
        (1e-50, "0.0 at 400 nm"),
    ],
)
def test_sync_white_refuses_values_the_library_refuses_before_calling(table, bad, shown):
    before = table.option("Q5TFlash_3000")
    values = [0.9] * 36
    values[2] = bad
    with pytest.raises(ValueError, match="not " + shown):
        table.sync_white(values)
    assert table.option("Q5TFlash_3000") == before


def test_closing_resets_the_library_and_a_new_table_starts_fresh(sim_library, world):
    world.reset()
    with Table(sim_library) as table:
        table.set_option("Q5TMoveSpeed", 123)
        with pytest.raises(RuntimeError, match="already open"):
            Table(sim_library)
    assert table.closed
    with pytest.raises(ValueError, match="closed"):
        table.home()
    table.close()
    with Table(sim_library) as again:
        assert again.option("Q5TMoveSpeed") == "300"


def test_a_table_dropped_without_closing_resets_the_library(sim_library, world):
    world.reset()
    table = Table(sim_library)
    table.set_option("Q5TMoveSpeed", 123)
    del table
    gc.collect()
    with Table(sim_library) as again:
        assert again.option("Q5TMoveSpeed") == "300"


def test_reset_option_keeps_the_table_usable_with_its_handlers(table):
    seen = []
    table.error_handler = lambda *args: seen.append(args)
    table.set_option("Q5TMoveSpeed", 123)
    table.set_option("Reset", "All")
    assert table.option("Q5TMoveSpeed") == "300"
    with pytest.raises(Q5Error):
        table.option("")
    assert seen and seen[-1][:2] == ("Q5_GetOption", 10)
