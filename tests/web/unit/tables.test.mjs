// The tables the page writes and reads.
import { test } from "node:test";
import assert from "node:assert/strict";
import { csvCell, parseTable, sweepGrid, sweepLine, summaryCsv } from "../../../web/page/tables.mjs";

test("cells quoted only when they must be", () => {
    assert.equal(csvCell("0.5"), "0.5");
    assert.equal(csvCell("3,1,1"), '"3,1,1"');
    assert.equal(csvCell('a"b'), '"a""b"');
});

test("a table with a quoted list reads back cell by cell", () => {
    assert.deepEqual(parseTable('a,b,c\n1,"3,1,""x""",\n\n'), [["a", "b", "c"], ["1", '3,1,"x"', ""]]);
});

const clinic = { sessions: "2", demand: "15", vials: "7", vial_size: "3", slots: "16", opening_slots: "2" };
const noOptions = { return_probability: "", demand_ratio: "", opening_weight: "", session_demand: "", price_per_dose: "" };

test("the vial-size grid: each size with its vials, options as columns, prices by size", () => {
    const options = { ...noOptions, return_probability: "0.4", session_demand: "3,1" };
    const stock = [{ size: 1, vials: 21 }, { size: 3, vials: 7 }, { size: 20, vials: 1 }];
    assert.equal(sweepGrid(stock, clinic, noOptions),
                 "vial_size,vials,sessions,demand,slots,opening_slots\n1,21,2,15,16,2\n3,7,2,15,16,2\n20,1,2,15,16,2\n");
    // A size without a price of its own leaves its cell empty: the common price, if any.
    assert.equal(sweepGrid(stock, clinic, options, { 1: "0.3", 20: "0.35" }),
                 "vial_size,vials,sessions,demand,slots,opening_slots,return_probability,session_demand,price_per_dose\n" +
                 '1,21,2,15,16,2,0.4,"3,1",0.3\n3,7,2,15,16,2,0.4,"3,1",\n20,1,2,15,16,2,0.4,"3,1",0.35\n');
});

test("the clinic's line of a sweep, and the summary made from it", () => {
    const row = sweepLine("row,sessions,demand,vials,vial_size,slots,opening_slots,optimal_vaccinations," +
                          "optimal_vials_opened,optimal_doses_wasted,optimal_wastage_rate,optimal_wastage_factor," +
                          "optimal_unvaccinated,greedy_vaccinations,greedy_vials_opened,greedy_doses_wasted," +
                          "greedy_wastage_rate,greedy_wastage_factor,greedy_unvaccinated\n" +
                          "1,20,150,20,10,16,2,148,20,52,0.26,1.35,2,141,20,59,0.295,1.41,9\n");
    assert.equal(row.optimal_vaccinations, "148");
    assert.equal(sweepLine("row,sessions\n"), null);
    const csv = summaryCsv(row, ["sessions", "demand", "vials", "vial_size", "slots", "opening_slots"],
                           { ...noOptions, session_demand: "3,1" });
    assert.equal(csv, "policy,last_opening_slot,expected_vaccinations,expected_vials_opened,expected_doses_wasted," +
                      "wastage_rate,wastage_factor,unvaccinated,sessions,demand,vials,vial_size,slots,opening_slots," +
                      "session_demand\r\n" +
                      'optimal policy,,148,20,52,0.26,1.35,2,20,150,20,10,16,2,"3,1"\r\n' +
                      'always open,,141,20,59,0.295,1.41,9,20,150,20,10,16,2,"3,1"\r\n');
});
