"""The exceptions of the package: one base class, and one for files the
plug-in does not take as AVI."""


class Error(Exception):
    """Anything the package cannot do: a file that cannot be read, a plug-in
    that cannot be loaded, a stream that is not there."""


class NotAvi(Error):
    """The plug-in cannot read the file as AVI."""
