// placeholder: implemented with its component
