<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the stream analyser's report as a page for the report browser: plain HTML with the
     styles written on the elements, no script. Labels come from labeling.xsl beside this file; a
     label it lacks (or a missing labeling.xsl) falls back to the English text given here. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

  <xsl:variable name="labels" select="document('labeling.xsl')/*/*[local-name() = 'variable']"/>

  <xsl:variable name="sHead">font-family: Tahoma, Verdana, Arial; font-weight: bold; font-size: 10pt; color: white; background-color: #6699cc; padding: 2px;</xsl:variable>
  <xsl:variable name="sHeadRed">font-family: Tahoma, Verdana, Arial; font-weight: bold; font-size: 10pt; color: white; background-color: #CC666D; padding: 2px;</xsl:variable>
  <xsl:variable name="sHeadGreen">font-family: Tahoma, Verdana, Arial; font-weight: bold; font-size: 10pt; color: white; background-color: #66CC8D; padding: 2px;</xsl:variable>
  <xsl:variable name="sName">font-family: Tahoma, Verdana, Arial; font-weight: bold; font-size: 8pt; color: #225588; background-color: #E6EEF7;</xsl:variable>
  <xsl:variable name="sNameRed">font-family: Tahoma, Verdana, Arial; font-weight: bold; font-size: 8pt; color: #882229; background-color: #EEABAF;</xsl:variable>
  <xsl:variable name="sValue">font-family: Tahoma, Verdana, Arial; font-size: 8pt; color: black; background-color: #F4F7FB; padding-left: 8px; padding-right: 8px;</xsl:variable>
  <xsl:variable name="sValueRed">font-family: Tahoma, Verdana, Arial; font-size: 8pt; color: black; background-color: #F5E3E4; padding-left: 8px; padding-right: 8px;</xsl:variable>

  <!-- The translated label number $id, else $default. -->
  <xsl:template name="label">
    <xsl:param name="id"/>
    <xsl:param name="default"/>
    <xsl:variable name="text" select="string($labels[@name = $id])"/>
    <xsl:choose>
      <xsl:when test="$text != ''"><xsl:value-of select="$text"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$default"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="id"/>
    <xsl:param name="default"/>
    <xsl:param name="value"/>
    <xsl:param name="bad" select="false()"/>
    <tr>
      <td width="180" valign="top">
        <xsl:attribute name="style"><xsl:choose><xsl:when test="$bad"><xsl:value-of select="$sNameRed"/></xsl:when><xsl:otherwise><xsl:value-of select="$sName"/></xsl:otherwise></xsl:choose></xsl:attribute>
        <xsl:call-template name="label"><xsl:with-param name="id" select="$id"/><xsl:with-param name="default" select="$default"/></xsl:call-template>
      </td>
      <td>
        <xsl:attribute name="style"><xsl:choose><xsl:when test="$bad"><xsl:value-of select="$sValueRed"/></xsl:when><xsl:otherwise><xsl:value-of select="$sValue"/></xsl:otherwise></xsl:choose></xsl:attribute>
        <xsl:value-of select="$value"/>
      </td>
    </tr>
  </xsl:template>

  <xsl:template name="yesno">
    <xsl:param name="flag"/>
    <xsl:choose>
      <xsl:when test="$flag = '1'"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_036'"/><xsl:with-param name="default" select="'yes'"/></xsl:call-template></xsl:when>
      <xsl:otherwise><xsl:call-template name="label"><xsl:with-param name="id" select="'T_037'"/><xsl:with-param name="default" select="'no'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="section">
    <xsl:param name="id"/>
    <xsl:param name="default"/>
    <xsl:param name="style" select="$sHead"/>
    <p style="{$style}">
      <xsl:call-template name="label"><xsl:with-param name="id" select="$id"/><xsl:with-param name="default" select="$default"/></xsl:call-template>
    </p>
  </xsl:template>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="content-type" content="text/html; charset=utf-8"/>
        <title><xsl:call-template name="label"><xsl:with-param name="id" select="'T_001'"/><xsl:with-param name="default" select="'MPEG Analysis'"/></xsl:call-template></title>
      </head>
      <body bgcolor="#FFFFFF" style="font-family: Tahoma, Verdana, Arial; font-size: 8pt;">
        <h1 style="font-family: Tahoma, Arial, Helvetica; font-weight: normal; font-size: 20pt; color: #888BA3;">
          <xsl:call-template name="label"><xsl:with-param name="id" select="'T_001'"/><xsl:with-param name="default" select="'MPEG Analysis'"/></xsl:call-template>
        </h1>
        <xsl:apply-templates select="Analysis/Overview"/>
        <xsl:apply-templates select="Analysis/MPEGOverview"/>
        <xsl:apply-templates select="Analysis/MPEGHeader"/>
        <xsl:apply-templates select="Analysis/MPEGSyncErrors"/>
        <xsl:apply-templates select="Analysis/BitrateDistribution"/>
        <xsl:apply-templates select="Analysis/Summary"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Overview">
    <xsl:call-template name="section"><xsl:with-param name="id" select="'T_002'"/><xsl:with-param name="default" select="'File'"/></xsl:call-template>
    <table border="0" cellspacing="1" cellpadding="1" width="100%">
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_002'"/><xsl:with-param name="default" select="'File'"/><xsl:with-param name="value" select="Filename/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_003'"/><xsl:with-param name="default" select="'Folder'"/><xsl:with-param name="value" select="Path/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_004'"/><xsl:with-param name="default" select="'File size'"/><xsl:with-param name="value" select="concat(Filesize/@value, ' bytes')"/></xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_005'"/><xsl:with-param name="default" select="'Tags'"/>
        <xsl:with-param name="value">
          <xsl:for-each select="ID3v2[@value = '1'] | APE2[@value = '1'] | L3v2[@value = '1'] | ID3v1[@value = '1']">
            <xsl:if test="position() &gt; 1">, </xsl:if>
            <xsl:value-of select="concat(local-name(), ' (', @size, ' bytes)')"/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGOverview">
    <xsl:call-template name="section"><xsl:with-param name="id" select="'T_038'"/><xsl:with-param name="default" select="'Audio stream'"/></xsl:call-template>
    <table border="0" cellspacing="1" cellpadding="1" width="100%">
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_016'"/><xsl:with-param name="default" select="'Version'"/><xsl:with-param name="value" select="concat(Version/@value, ' ', Layer/@value)"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_009'"/><xsl:with-param name="default" select="'Length'"/><xsl:with-param name="value" select="Length/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_010'"/><xsl:with-param name="default" select="'Bitrate'"/><xsl:with-param name="value" select="concat(Bitrate/@value, ' kbit/s')"/></xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_011'"/><xsl:with-param name="default" select="'VBR header'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="VBR/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_012'"/><xsl:with-param name="default" select="'Encoder'"/><xsl:with-param name="value" select="Encoder/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_013'"/><xsl:with-param name="default" select="'Channels'"/><xsl:with-param name="value" select="Channels/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_014'"/><xsl:with-param name="default" select="'Emphasis'"/><xsl:with-param name="value" select="Emphasis/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_015'"/><xsl:with-param name="default" select="'Frames (header)'"/><xsl:with-param name="value" select="TotalFrames/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_006'"/><xsl:with-param name="default" select="'Audio start'"/><xsl:with-param name="value" select="Start/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_007'"/><xsl:with-param name="default" select="'Audio end'"/><xsl:with-param name="value" select="End/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_008'"/><xsl:with-param name="default" select="'Audio size'"/><xsl:with-param name="value" select="concat(Size/@value, ' bytes')"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGHeader">
    <table border="0" cellspacing="1" cellpadding="1" width="100%">
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_024'"/><xsl:with-param name="default" select="'First frame at'"/><xsl:with-param name="value" select="FirstSync/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_025'"/><xsl:with-param name="default" select="'Frames read'"/><xsl:with-param name="value" select="NumberOfSyncs/@value"/></xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_026'"/><xsl:with-param name="default" select="'Last frame complete'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="CompleteFile/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_027'"/><xsl:with-param name="default" select="'Bad leading bytes'"/><xsl:with-param name="value" select="BadLeadingData/@value"/><xsl:with-param name="bad" select="BadLeadingData/@value != '0'"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGSyncErrors">
    <xsl:choose>
      <xsl:when test="MPEGSyncError">
        <xsl:call-template name="section"><xsl:with-param name="id" select="'T_018'"/><xsl:with-param name="default" select="'Synchronisation errors'"/><xsl:with-param name="style" select="$sHeadRed"/></xsl:call-template>
        <table border="0" cellspacing="1" cellpadding="1" width="100%">
          <tr>
            <td style="{$sNameRed}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_021'"/><xsl:with-param name="default" select="'Time'"/></xsl:call-template></td>
            <td style="{$sNameRed}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_019'"/><xsl:with-param name="default" select="'Position'"/></xsl:call-template></td>
            <td style="{$sNameRed}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_020'"/><xsl:with-param name="default" select="'After frame'"/></xsl:call-template></td>
            <td style="{$sNameRed}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_022'"/><xsl:with-param name="default" select="'Grade'"/></xsl:call-template></td>
          </tr>
          <xsl:for-each select="MPEGSyncError">
            <tr>
              <td style="{$sValueRed}"><xsl:value-of select="Time"/></td>
              <td style="{$sValueRed}"><xsl:value-of select="Position"/></td>
              <td style="{$sValueRed}"><xsl:value-of select="SyncNo"/></td>
              <td style="{$sValueRed}"><xsl:value-of select="@score"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="section"><xsl:with-param name="id" select="'T_023'"/><xsl:with-param name="default" select="'No synchronisation errors'"/><xsl:with-param name="style" select="$sHeadGreen"/></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="BitrateDistribution">
    <xsl:call-template name="section"><xsl:with-param name="id" select="'T_028'"/><xsl:with-param name="default" select="'Bitrate distribution'"/></xsl:call-template>
    <table border="0" cellspacing="1" cellpadding="1" width="100%">
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_039'"/><xsl:with-param name="default" select="'Mean bitrate'"/><xsl:with-param name="value" select="concat(@CalculatedBitrate, ' kbit/s')"/></xsl:call-template>
      <tr>
        <td style="{$sName}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_010'"/><xsl:with-param name="default" select="'Bitrate'"/></xsl:call-template></td>
        <td style="{$sName}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_029'"/><xsl:with-param name="default" select="'Frames'"/></xsl:call-template></td>
        <td style="{$sName}"><xsl:call-template name="label"><xsl:with-param name="id" select="'T_030'"/><xsl:with-param name="default" select="'Percent'"/></xsl:call-template></td>
      </tr>
      <xsl:for-each select="Items/Item">
        <tr>
          <td style="{$sValue}"><xsl:value-of select="concat(Bitrate/@value, ' kbit/s')"/></td>
          <td style="{$sValue}"><xsl:value-of select="Count/@value"/></td>
          <td style="{$sValue}"><xsl:value-of select="concat(Percent/@value, ' %')"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="Summary">
    <xsl:call-template name="section"><xsl:with-param name="id" select="'T_031'"/><xsl:with-param name="default" select="'Summary'"/></xsl:call-template>
    <table border="0" cellspacing="1" cellpadding="1" width="100%">
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_018'"/><xsl:with-param name="default" select="'Synchronisation errors'"/><xsl:with-param name="value" select="MPEGErrors/@value"/><xsl:with-param name="bad" select="MPEGErrors/@value != '0'"/></xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_032'"/><xsl:with-param name="default" select="'Bitrate changes without VBR header'"/><xsl:with-param name="bad" select="BadVBR/@value = '1'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="BadVBR/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_033'"/><xsl:with-param name="default" select="'VBR header disagrees with the stream'"/><xsl:with-param name="bad" select="BadVBRHeader/@value = '1'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="BadVBRHeader/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="id" select="'T_027'"/><xsl:with-param name="default" select="'Bad leading bytes'"/><xsl:with-param name="value" select="LeadingBytes/@value"/><xsl:with-param name="bad" select="LeadingBytes/@value != '0'"/></xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_034'"/><xsl:with-param name="default" select="'No audio frames'"/><xsl:with-param name="bad" select="NullFile/@value = '1'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="NullFile/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="id" select="'T_035'"/><xsl:with-param name="default" select="'Xing header misplaced'"/><xsl:with-param name="bad" select="BrokenXING/@value = '1'"/>
        <xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="BrokenXING/@value"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
    </table>
  </xsl:template>
</xsl:stylesheet>
