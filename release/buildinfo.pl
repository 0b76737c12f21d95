#!/usr/bin/perl
# Reads a release folder's buildinfo with dpkg's own parser of Debian's control format, and checks
# it: a first paragraph of the release's fields, the root's suites and packages among them, then
# one per archive, whose Archive: names an
# archive of the folder and Bill: its bill, each archive of a package preset named once.
# Usage: perl release/buildinfo.pl FOLDER      (make.sh runs it on build/release)
use strict;
use warnings;
use Dpkg::Control::HashCore;

my ($folder) = @ARGV;
die "usage: perl release/buildinfo.pl FOLDER\n" unless defined $folder && @ARGV == 1;
my @buildinfo = glob "$folder/rubrica-*.buildinfo";
die "buildinfo: $folder must hold one *.buildinfo, and holds: @buildinfo (bash release/build.sh --files writes it)\n"
    unless @buildinfo == 1;
my $file = $buildinfo[0];

open my $handle, '<', $file or die "buildinfo: cannot read $file: $!\n";
my @paragraphs;
while (1) {
    my $paragraph = Dpkg::Control::HashCore->new(name => $file);
    # Dies, naming the line, on anything that is not a field, a continuation or a blank line.
    last unless $paragraph->parse($handle, $file);
    push @paragraphs, $paragraph;
}
close $handle;

my @wrong;
# dpkg's parser takes a line with no colon as a field with no value: such a line is no field.
for my $paragraph (@paragraphs) {
    for my $name (keys %$paragraph) {
        push @wrong, "the line \"$name\" is no field (Name: value)" unless defined $paragraph->{$name};
    }
}
my $release = shift @paragraphs;
for my $field (qw(Format Source Version Git-Commit)) {
    push @wrong, "its first paragraph has no $field:" unless defined $release && defined $release->{$field};
}
# The root the release was built in: its suites, and each package installed, "NAME (= VERSION)".
if (defined $release) {
    push @wrong, 'its first paragraph names no Build-Suites:' unless ($release->{'Build-Suites'} // '') =~ /\S/;
    my @installed = split /,\s*/, $release->{'Installed-Build-Depends'} // '';
    push @wrong, 'its first paragraph lists no Installed-Build-Depends:' unless @installed;
    for my $package (@installed) {
        $package =~ s/^\s+|\s+$//g;
        push @wrong, "Installed-Build-Depends: \"$package\" is not NAME (= VERSION)"
            unless $package =~ /^[a-z0-9][a-z0-9.+-]*(:[a-z0-9-]+)? \(= [^ ()]+\)$/;
    }
}
my $version = defined $release ? $release->{Version} // '' : '';
my %named;
for my $paragraph (@paragraphs) {
    my ($archive, $bill) = ($paragraph->{Archive}, $paragraph->{Bill});
    if (!defined $archive) {
        push @wrong, 'a paragraph has no Archive: field';
        next;
    }
    push @wrong, "Archive: $archive is not a .tar.gz, .zip or .deb" unless $archive =~ /\.(tar\.gz|zip|deb)$/;
    push @wrong, "Archive: $archive is not a file of $folder" unless -f "$folder/$archive";
    push @wrong, "Archive: $archive is named twice" if $named{$archive}++;
    # A Debian package bundles nothing and has no bill; it names what it depends on instead.
    if ($archive =~ /\.deb$/) {
        push @wrong, "$archive has no Depends: field" unless defined $paragraph->{Depends};
    } else {
        push @wrong, "$archive has no Bill: field, or names no file of $folder"
            unless defined $bill && -f "$folder/$bill";
    }
}
# Every archive of a package preset, rubrica-VERSION-SYSTEM-PROCESSOR, and every Debian package,
# rubrica_VERSION-REVISION_ARCH.deb; the source archive is rubrica-VERSION.tar.gz.
for my $path (glob "$folder/rubrica-$version-*.tar.gz $folder/rubrica-$version-*.zip $folder/rubrica_$version-*.deb") {
    (my $archive = $path) =~ s{.*/}{};
    push @wrong, "no paragraph names $archive" unless $named{$archive};
}
push @wrong, 'no paragraph names an archive' unless %named;
if (@wrong) {
    print STDERR "buildinfo: $file: $_\n" for @wrong;
    exit 1;
}
print "$file: ", scalar(keys %named), " archives, each in a paragraph of its own\n";
