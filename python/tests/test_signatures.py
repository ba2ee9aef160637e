"""The keywords of evaluate(), simulate() and rules() are the model's
options as the calculator describes them: the command line's options, in
its order, with the defaults it takes; Python binds them itself; help(),
the docstrings and the type stub show every one."""

import ast
import inspect
import pathlib
import pydoc
import re
import subprocess

import pytest

import vialpolicy
from conftest import SOURCE, program

PLAIN = (10, 20, 20, 10, 20, 2)
MODEL_FUNCTIONS = [vialpolicy.evaluate, vialpolicy.simulate, vialpolicy.rules]

# The options as callers have always given them: default and annotation.
KNOWN = {
    "return_probability": (0.0, "float"),
    "demand_ratio": (1.0, "float"),
    "opening_weight": (1.0, "float"),
    "session_demand": (None, "Optional[Sequence[float]]"),
    "keep_open": (0, "int"),
    "price_per_dose": (None, "Optional[float]"),
}


def usage_options():
    """The model options vialpolicy --help lists, as keyword names."""
    usage = subprocess.run([program("vialpolicy"), "--help"], capture_output=True, text=True, check=True).stdout
    return [name.replace("-", "_") for name in re.findall(r"^  --([a-z-]+) \S+$", usage, re.MULTILINE)]


def keywords(function):
    return [p for p in inspect.signature(function).parameters.values() if p.kind is p.KEYWORD_ONLY]


@pytest.mark.parametrize("function", MODEL_FUNCTIONS, ids=lambda f: f.__name__)
def test_the_keywords_are_the_command_lines_options(function):
    options = usage_options()
    assert list(vialpolicy.GRID_OPTION_COLUMNS) == options
    names = [p.name for p in keywords(function)]
    start = names.index(options[0])
    assert names[start:start + len(options)] == options
    for parameter in keywords(function):
        if parameter.name in KNOWN:
            assert (parameter.default, parameter.annotation) == KNOWN[parameter.name], parameter.name
            assert type(parameter.default) is type(KNOWN[parameter.name][0])
    assert set(KNOWN) <= set(options)
    # The six arguments stay positional, in the command line's order.
    positional = [p.name for p in inspect.signature(function).parameters.values()
                  if p.kind is p.POSITIONAL_OR_KEYWORD]
    assert positional == list(vialpolicy.GRID_COLUMNS)


@pytest.mark.parametrize("function", MODEL_FUNCTIONS, ids=lambda f: f.__name__)
def test_python_binds_the_keywords_in_its_own_words(function):
    name = function.__name__
    cases = [
        (lambda: function(*PLAIN, keepopen=1), rf"^{name}\(\) got an unexpected keyword argument 'keepopen'"),
        (lambda: function(*PLAIN, 0.5), rf"^{name}\(\) takes 6 positional arguments but 7 were given$"),
        (lambda: function(*PLAIN, sessions=3), rf"^{name}\(\) got multiple values for argument 'sessions'$"),
        (lambda: function(*PLAIN[:5]), rf"^{name}\(\) missing 1 required positional argument: 'opening_slots'$"),
        (lambda: function(*PLAIN, demand_ratio=None), r"^demand_ratio must be a number, not NoneType$"),
        (lambda: function(*PLAIN, keep_open=1.5), r"^keep_open must be a whole number, not float$"),
    ]
    for call, message in cases:
        with pytest.raises(TypeError, match=message):
            call()
    # An option given reaches the calculator, which refuses it in the command line's words.
    with pytest.raises(ValueError, match=r"^opening_weight takes a number above 0; read: 0.0$"):
        function(*PLAIN, opening_weight=0)


def test_help_and_the_docstrings_show_every_option():
    shown = pydoc.render_doc(vialpolicy.evaluate, renderer=pydoc.plaintext)
    for name in vialpolicy.GRID_OPTION_COLUMNS:
        parameter = inspect.signature(vialpolicy.evaluate).parameters[name]
        assert f"{name}: {parameter.annotation!r} = {parameter.default!r}" in shown
        assert re.search(rf"^    {name} : .*, keyword only$", vialpolicy.evaluate.__doc__, re.MULTILINE), name
        assert name in " ".join(vialpolicy.sweep.__doc__.split()), name


def readme_python_rows():
    """The README's table of the module's functions: each row's first cell, unquoted."""
    readme = (SOURCE / "README.md").read_text()
    section = readme[readme.index("## From Python"):]
    section = section[:section.index("\n## ", 1)]
    rows = re.findall(r"^\| `([a-z_]+)\((.*?)\)` \| (.*) \|$", section, re.MULTILINE)
    return {name: (arguments, returns) for name, arguments, returns in rows}, section


def test_the_readmes_python_section_shows_every_option():
    rows, section = readme_python_rows()
    # evaluate's row is its signature, every keyword with its default.
    evaluate = inspect.signature(vialpolicy.evaluate).parameters.values()
    written = ", ".join(p.name if p.default is p.empty else f"{p.name}={p.default!r}" for p in evaluate)
    written = written.replace(", return_probability", ", *, return_probability")
    assert rows["evaluate"][0] == written
    # The sweep's optional columns are the grid's option columns, in order.
    listed = re.search(r"its optional option columns \(([^)]*)\)", rows["sweep"][1]).group(1)
    assert listed == ", ".join(f"`{name}`" for name in vialpolicy.GRID_OPTION_COLUMNS)
    # Every option is told in words.
    for name in vialpolicy.GRID_OPTION_COLUMNS:
        assert re.search(rf"`{name}`, ", " ".join(section.split())), name


def stub_functions():
    stub = pathlib.Path(vialpolicy.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def test_the_stub_lists_the_functions_keywords_as_the_module_has_them():
    stubbed = stub_functions()
    assert set(stubbed) >= {"evaluate", "simulate", "rules", "sweep", "sweep_result_columns"}
    for name, node in stubbed.items():
        runtime = inspect.signature(getattr(vialpolicy, name)).parameters.values()
        arguments = node.args
        listed = [(a.arg, inspect.Parameter.POSITIONAL_OR_KEYWORD, a.annotation) for a in arguments.args] + \
                 [(a.arg, inspect.Parameter.KEYWORD_ONLY, a.annotation) for a in arguments.kwonlyargs]
        defaults = [None] * (len(arguments.args) - len(arguments.defaults)) + list(arguments.defaults) + \
                   list(arguments.kw_defaults)
        assert [(n, k) for n, k, _ in listed] == [(p.name, p.kind) for p in runtime], name
        for (argument, _, annotation), default, parameter in zip(listed, defaults, runtime):
            assert (default is not None) == (parameter.default is not parameter.empty), f"{name}: {argument}"
            if parameter.annotation is not parameter.empty:
                assert ast.unparse(annotation) == parameter.annotation, f"{name}: {argument}"
