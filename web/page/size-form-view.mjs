// The settings of "Which vial size?": the sizes ticked, the stock (the same
// doses in hand for every size, or vials of each), each ticked size's price
// per dose or per vial, and whether to find each size's best rule.
import { $ } from "./dom.mjs";
import { makeField } from "./form-view.mjs";
import { readField } from "./numbers.mjs";
import { SIZE_CHOICES, DEFAULT_SIZES, STOCK_DOSES, sizeFields, readCompareSizes, compareSizesQuery, sizePrice,
         stockPerSize } from "./vial-sizes.mjs";

const vialWords = (size) => `${size}-dose vials`;
const count = (n) => n.toLocaleString("en-US");

export class SizeFormView {
    constructor(choices = SIZE_CHOICES) {
        this.choices = choices;
        this.fields = Object.fromEntries(choices.map((size) => [size, sizeFields(size)]));
        this.markable = [STOCK_DOSES.name,
                         ...choices.flatMap((size) => Object.values(this.fields[size]).map((field) => field.name))];
        this.clinic = null; // the clinic's vials and doses in one vial, for the stock's default
        // A compare_sizes of the address that names a size not offered, or
        // none: the comparison is refused in its words until a size is ticked.
        this.addressError = null;
        this.make();
        this.setSizes(DEFAULT_SIZES);
    }

    // A row for each size offered: its box to tick, and beside it, once
    // ticked, the vials it gets and its prices.
    make() {
        const rows = $("size-rows");
        for (const size of this.choices) {
            const label = document.createElement("label");
            const box = document.createElement("input");
            Object.assign(box, { type: "checkbox", id: `compare_size_${size}`, name: "compare_sizes", value: String(size) });
            label.append(box, " " + vialWords(size));
            const row = document.createElement("fieldset");
            row.className = "size-row";
            row.id = `size-row-${size}`;
            const legend = document.createElement("legend");
            legend.append(label);
            const details = document.createElement("div");
            details.className = "size-details";
            details.id = `size-details-${size}`;
            const stock = document.createElement("p");
            stock.className = "size-stock";
            stock.id = `size-stock-${size}`;
            stock.dataset.size = String(size);
            const fields = document.createElement("div");
            fields.className = "fields";
            const { vials, perDose, perVial } = this.fields[size];
            fields.append(makeField(vials), makeField(perDose), makeField(perVial));
            const price = document.createElement("p");
            price.className = "size-price";
            price.id = `size-price-${size}`;
            price.setAttribute("aria-live", "polite");
            details.append(stock, fields, price);
            row.append(legend, details);
            rows.appendChild(row);
        }
        $("stock-doses-box").appendChild(makeField(STOCK_DOSES));
        $("size-rows").addEventListener("change", (event) => {
            if (event.target.name === "compare_sizes") {
                this.addressError = null;
            }
        });
        $("size-form").addEventListener("input", () => this.update());
        $("size-form").addEventListener("change", () => this.update());
    }

    sizes() {
        return this.choices.filter((size) => $(`compare_size_${size}`).checked);
    }

    setSizes(sizes) {
        for (const size of this.choices) {
            $(`compare_size_${size}`).checked = sizes.includes(size);
        }
        this.update();
    }

    byVials() {
        return $("stock_by_vials").checked;
    }

    // The clinic's stock, for the doses in hand when none are given.
    setClinic(values) {
        this.clinic = values;
        this.update();
    }

    // The doses in hand: typed, else the clinic's; null when neither can be read.
    doses() {
        const typed = readField(STOCK_DOSES, $(STOCK_DOSES.name).value);
        if (typed.error) {
            return null;
        }
        if (typed.text !== "") {
            return typed.value;
        }
        return this.clinic === null ? null : this.clinic.vials * this.clinic.vial_size;
    }

    // Only the ticked sizes' rows are shown, each with the vials it gets
    // and its prices as typed, the one not given worked out.
    update() {
        const byVials = this.byVials();
        $("stock-doses-box").hidden = byVials;
        const doses = this.doses();
        for (const size of this.choices) {
            const ticked = $(`compare_size_${size}`).checked;
            $(`size-details-${size}`).hidden = !ticked;
            $(`size-row-${size}`).classList.toggle("ticked", ticked);
            const { vials, perDose, perVial } = this.fields[size];
            $(vials.name).closest(".field").hidden = !byVials;
            const stock = $(`size-stock-${size}`);
            if (!byVials && doses !== null) {
                const [one] = stockPerSize([size], { doses });
                stock.textContent = `${count(one.vials)} vials (${count(one.doses)} doses` +
                    (one.leftOver > 0 ? `; ${count(one.leftOver)} of the ${count(doses)} left over)` : ")");
                stock.dataset.vials = String(one.vials);
            } else {
                stock.textContent = "";
                delete stock.dataset.vials;
            }
            const dose = readField(perDose, $(perDose.name).value);
            const vial = readField(perVial, $(perVial.name).value);
            const price = dose.error || vial.error ? null : sizePrice(size, dose.text, vial.text);
            $(`size-price-${size}`).textContent = price === null || price.error || price.perDose === "" ? "" :
                `${price.perDose} per dose, ${price.perVial} per vial of ${size}.`;
        }
    }

    clearRefusals() {
        for (const name of [...this.markable, "compare_sizes"]) {
            $(name + "-refusal").textContent = "";
            const input = $(name);
            if (input !== null) {
                input.removeAttribute("aria-invalid");
                input.closest(".field").classList.remove("refused");
            }
        }
    }

    // Every wrong setting marked beside it; the keyboard goes to the first.
    markRefusals(errors) {
        let first = null;
        if (errors.compare_sizes) {
            $("compare_sizes-refusal").textContent = errors.compare_sizes;
            first = $(`compare_size_${this.choices[0]}`);
        }
        for (const name of this.markable) {
            if (errors[name]) {
                $(name + "-refusal").textContent = errors[name];
                $(name).setAttribute("aria-invalid", "true");
                $(name).closest(".field").classList.add("refused");
                first = first || $(name);
            }
        }
        if (first) {
            first.focus();
        }
    }

    // The settings read whole: {sizes, stock: [{size, vials, doses,
    // leftOver}], prices: {size: price per dose}, rules} or {errors: {name:
    // message}}. clinic: the clinic's values (its stock is the default);
    // commonPrice: the price of one dose under "More about the clinic" ("" if
    // none), for the ticked sizes without a price of their own.
    read(clinic, commonPrice) {
        this.clinic = clinic;
        this.clearRefusals();
        const errors = {};
        const sizes = this.sizes();
        if (this.addressError !== null) {
            errors.compare_sizes = this.addressError;
        } else if (sizes.length === 0) {
            errors.compare_sizes = "Tick at least one vial size to compare.";
        }
        let stock = null;
        if (this.byVials()) {
            const vials = {};
            for (const size of sizes) {
                const field = this.fields[size].vials;
                const read = readField({ ...field, option: false }, $(field.name).value);
                if (read.error) {
                    errors[field.name] = read.error;
                } else {
                    vials[size] = read.value;
                }
            }
            stock = stockPerSize(sizes, { vials });
        } else {
            const read = readField(STOCK_DOSES, $(STOCK_DOSES.name).value);
            if (read.error) {
                errors[STOCK_DOSES.name] = read.error;
            } else {
                stock = stockPerSize(sizes, { doses: this.doses() });
            }
        }
        const prices = {};
        const unpriced = [];
        for (const size of sizes) {
            const { perDose, perVial } = this.fields[size];
            const dose = readField(perDose, $(perDose.name).value);
            const vial = readField(perVial, $(perVial.name).value);
            if (dose.error || vial.error) {
                Object.assign(errors, dose.error ? { [perDose.name]: dose.error } : {},
                              vial.error ? { [perVial.name]: vial.error } : {});
                continue;
            }
            const price = sizePrice(size, dose.text, vial.text);
            if (price.error) {
                errors[perVial.name] = price.error;
            } else if (price.perDose !== "") {
                prices[size] = price.perDose;
            } else if (commonPrice === "") {
                unpriced.push(size);
            }
        }
        // Costs are compared only when every size ticked has a price.
        if (Object.keys(prices).length > 0) {
            for (const size of unpriced) {
                errors[this.fields[size].perDose.name] =
                    `Give the price of ${vialWords(size)} too (of one dose or one vial), or no price for any size.`;
            }
        }
        if (Object.keys(errors).length > 0) {
            this.markRefusals(errors);
            return { errors };
        }
        return { sizes, stock, prices, rules: $("size_rules").checked };
    }

    // The settings in the address: the sizes ticked and, for those, the
    // stock and prices given; full: the sizes even when they are the default.
    query(full = false) {
        const sizes = this.sizes();
        const parts = [];
        if (full || sizes.join(",") !== DEFAULT_SIZES.join(",")) {
            parts.push(compareSizesQuery(sizes));
        }
        const given = (field) => {
            const read = readField(field, $(field.name).value);
            return read.error || read.text === "" ? null : field.name + "=" + read.text;
        };
        if (this.byVials()) {
            parts.push(...sizes.map((size) => given({ ...this.fields[size].vials })));
        } else {
            parts.push(given(STOCK_DOSES));
        }
        for (const size of sizes) {
            parts.push(given(this.fields[size].perDose), given(this.fields[size].perVial));
        }
        if ($("size_rules").checked) {
            parts.push("size_rules=yes");
        }
        return parts.filter((part) => part !== null).join("&");
    }

    // The settings from the address's values ({name: text}); a wrong
    // compare_sizes is told beside the sizes, those it names that are
    // offered ticked, and no comparison is made until the ticks change.
    fillFromAddress(values) {
        this.clearRefusals();
        let sizes = DEFAULT_SIZES;
        this.addressError = null;
        if ("compare_sizes" in values) {
            const read = readCompareSizes(values.compare_sizes, this.choices);
            sizes = read.sizes;
            if (read.error) {
                this.addressError = read.error;
                $("compare_sizes-refusal").textContent = read.error;
            }
        }
        for (const name of this.markable) {
            $(name).value = name in values ? values[name] : "";
        }
        const byVials = this.choices.some((size) => this.fields[size].vials.name in values);
        $("stock_by_vials").checked = byVials;
        $("stock_by_doses").checked = !byVials;
        $("size_rules").checked = "size_rules" in values && values.size_rules !== "no";
        this.setSizes(sizes);
    }
}
